/*
 * Draws the page of one chat and turns the manager's clicks into events for the bloc, which
 * answers with states. Each new state goes through _onState, which redraws the header, the bar and
 * the body from it, and then lets _react show a message or leave the page. The widgets are built
 * once in the constructor; later passes only change what differs, so that typed text and open
 * menus survive the frequent reloads. The page owns the bloc and reports its outcome once through
 * the result callback, from leave or, failing that, from the destructor.
 */
#include "bloc/messenger/messenger_dialog_chat_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_book/add_contact_to_existing_modal_bottom_sheet.h"
#include "bloc/contact_book/tile/tile_routes_view.h"
#include "bloc/contact_book/transfer_dialod_modal_bottom_sheet.h"
#include "bloc/messenger/chat_header_button.h"
#include "bloc/messenger/chat_view.h"
#include "bloc/messenger/close_dialog_confirmation_dialog.h"
#include "bloc/messenger/header_user_phone_number_widget.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_dialog_chat_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "models/messenger/messenger_request_phone_number_options.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/custom_button.h"
#include "ui/helpers/clipboard_helper.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

namespace softdesk {

namespace {

// The macro only marks a text for the translation tools. Labels that reach trKey as runtime
// strings are not found by those tools, so a new one needs an entry here too. The array itself is
// never read.
[[maybe_unused]] const char* const kMessengerChatTexts[] = {
    QT_TRANSLATE_NOOP("softdesk", "Close dialog"),
    QT_TRANSLATE_NOOP("softdesk", "Are you sure you want to end the conversation?"),
    QT_TRANSLATE_NOOP("softdesk", "Yes"),
    QT_TRANSLATE_NOOP("softdesk", "No"),
    QT_TRANSLATE_NOOP("softdesk", "Call"),
    QT_TRANSLATE_NOOP("softdesk", "Edit contact"),
    QT_TRANSLATE_NOOP("softdesk", "Create contact"),
    QT_TRANSLATE_NOOP("softdesk", "Add to existing"),
    QT_TRANSLATE_NOOP("softdesk", "Scout info"),
    QT_TRANSLATE_NOOP("softdesk", "Send client data to CRM"),
    QT_TRANSLATE_NOOP("softdesk", "Transfer dialog"),
    QT_TRANSLATE_NOOP("softdesk", "Request contact details"),
    QT_TRANSLATE_NOOP("softdesk", "Request phone number"),
    QT_TRANSLATE_NOOP("softdesk", "No more closed dialogs found"),
    QT_TRANSLATE_NOOP("softdesk", "Data successfully sent"),
    QT_TRANSLATE_NOOP("softdesk", "The contact request has been successfully sent"),
    QT_TRANSLATE_NOOP("softdesk", "Number copied to clipboard"),
    QT_TRANSLATE_NOOP("softdesk", "You have reached maximum active calls")};

const QColor kMessengerChatOrange = QColor::fromRgba(0xFFCC561E);
const QColor kMessengerChatAmber = QColor::fromRgba(0xFFEC9E06);
// Sets both the size of the history button and its distance from the right edge in
// _placeHistoryButton.
constexpr int kMessengerChatHistorySize = 40;

// Takes the bloc by value, so the coroutine keeps it alive until its close has finished, even
// after the page is gone. A null or already closed bloc is just let go.
QCoro::Task<> closeMessengerChatBloc(std::unique_ptr<MessengerDialogChatBloc> bloc) {
    if (bloc && !bloc->isClosed()) {
        QCoro::Task<> closing = bloc->close();
        co_await std::move(closing);
    }
}

// Renders at twice the asked size, so 20 gives a 40 by 40 pixmap that stays sharp when the screen
// is scaled.
QIcon messengerChatPicture(const QString& assetPath, const QColor& color, int size) {
    SvgPicture picture(assetPath, size, size, PictureFit::contain, color);
    return QIcon(QPixmap::fromImage(picture.render(QSize(size, size) * 2)));
}

QIcon messengerChatMenuIcon(const QString& name) {
    // The picture comes back as a raw pointer that is owned here, and it is freed once the pixmap
    // has been made.
    const std::unique_ptr<SvgPicture> svg(AppIcons::getPopupMenuIcon(name));
    return QIcon(QPixmap::fromImage(svg->render(QSize(48, 48))));
}

// One full-width bar under the header: a picture and a text, white on colour.
QPushButton* messengerChatBarButton(const QString& asset, const QString& text, const QColor& colour,
                                    QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("messengerChatBar"));
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(messengerChatPicture(asset, Qt::white, 20));
    b->setIconSize(QSize(20, 20));
    b->setMinimumHeight(40);
    b->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeMedium(), 500));
    b->setProperty("colour", colour);
    // name() gives the colour as #rrggbb without alpha: 0xFFCC561E becomes #cc561e.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                    "padding: 8px 12px; text-align: center; }")
                         .arg(colour.name()));
    return b;
}

}  // namespace

// Builds the widgets first, then the bloc, then draws the first state. The order matters: _onState
// touches the header, the bar slot and the stack, so all of them must exist before it runs.
MessengerDialogChatView::MessengerDialogChatView(MessengerDialogChatArgs args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("MessengerDialogChatView"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#MessengerDialogChatView { background: white; }"));
    // The context is looked up from the opener's widget when one is given, since a page made by
    // route has no parent yet.
    _context = CallView::contextOf(_args.context ? _args.context : parent);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The white app bar.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("messengerChatHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(
        QStringLiteral("#messengerChatHeader { background: white; "
                       "border-bottom: 1px solid #E0E0E0; }"));
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(4, 6, 8, 6);
    line->setSpacing(6);
    _back = new QToolButton(header);
    _back->setObjectName(QStringLiteral("messengerChatBack"));
    _back->setAutoRaise(true);
    _back->setCursor(Qt::PointingHandCursor);
    _back->setIcon(kitIcon(QStringLiteral("arrow_back"), styles::kText, 24));
    _back->setIconSize(QSize(24, 24));
    _back->setFixedSize(40, 40);
    _back->setFocusPolicy(Qt::NoFocus);
    _back->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Leaves without an outcome: the callback is not called here, so the destructor answers it
    // with nullopt.
    connect(_back, &QToolButton::clicked, this, [this] {
        log.d("MessengerDialogChatView:back");
        Navigator* navigator = Navigator::of(this);
        if (navigator) navigator->removeRoute(this);
    });
    line->addWidget(_back, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    _name = new QLabel(header);
    _name->setObjectName(QStringLiteral("messengerChatName"));
    // The name comes from outside; as plain text, markup in it is shown as typed and not rendered.
    _name->setTextFormat(Qt::PlainText);
    _name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _name->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeLarge(), 500));
    _name->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
    names->addWidget(_name);
    _phone = new HeaderUserPhoneNumber([this] { _copyPhone(); }, header);
    _phone->setObjectName(QStringLiteral("messengerChatPhone"));
    _phone->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeLarge()));
    _phone->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kGrey)));
    names->addWidget(_phone);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(8);
    nameRow->addLayout(names);
    _close = makeCloseDialogButton(header);
    _close->setObjectName(QStringLiteral("messengerChatCloseDialog"));
    connect(_close, &QToolButton::clicked, this, [this] { openCloseConfirmation(); });
    nameRow->addWidget(_close, 0, Qt::AlignVCenter);
    // The stretch comes after the close button and so keeps it beside the name; the menu button
    // alone goes to the right edge.
    nameRow->addStretch(1);
    line->addLayout(nameRow, 1);
    _menu = new QToolButton(header);
    _menu->setObjectName(QStringLiteral("messengerChatMenu"));
    _menu->setAutoRaise(true);
    _menu->setCursor(Qt::PointingHandCursor);
    _menu->setIcon(kitIcon(QStringLiteral("more_horiz"), styles::kGreen, 28));
    _menu->setIconSize(QSize(28, 28));
    _menu->setFocusPolicy(Qt::NoFocus);
    _menu->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    auto* menu = new QMenu(_menu);
    menu->setObjectName(QStringLiteral("messengerChatActions"));
    menu->setStyleSheet(styles::popupMenuStyleSheet(
        QStringLiteral("QMenu::item { min-height: 48px; "
                       "padding: 0 24px 0 12px; } QMenu::item:selected { background: "
                       "#EEEEEE; color: black; } QMenu::icon { padding-left: 12px; }")));
    menu->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeMedium()));
    _actionsMenu = menu;
    // Opens under the button, its right edge on the button's, inside the window.
    connect(_menu, &QToolButton::clicked, this, [this] {
        // The x is normally negative: with a button 36 wide and a menu 220 wide it is -184, which
        // puts both right edges on one line.
        const QPoint at(_menu->width() - _actionsMenu->sizeHint().width(), _menu->height());
        _actionsMenu->popup(_menu->mapToGlobal(at));
    });
    line->addWidget(_menu, 0, Qt::AlignVCenter);
    column->addWidget(header);

    _barSlot = new QWidget(this);
    _barLayout = new QHBoxLayout(_barSlot);
    _barLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_barSlot);

    _bodyArea = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(_bodyArea);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(_bodyArea);
    bodyLayout->addWidget(_stack);
    _loading = new LoadingView(_stack);
    _stack->addWidget(_loading);
    // A child of the body area but in no layout, so it floats over the chat; its place has to be
    // set by hand.
    _history = makeChatHistoryButton(_bodyArea, kMessengerChatHistorySize);
    _history->setObjectName(QStringLiteral("messengerChatHistory"));
    connect(_history, &QToolButton::clicked, this, [this] { onHistory(); });
    // The floating button must follow the right edge, so the resizes of the body area are watched
    // in eventFilter.
    _bodyArea->installEventFilter(this);
    column->addWidget(_bodyArea, 1);

    // The bloc is made only when all four services are there. Otherwise _bloc stays null for the
    // life of the page, _loaded() gives null and the body shows the error page.
    if (_context && _context->user && _context->messenger && _context->events && _context->miniCrm) {
        _bloc = std::make_unique<MessengerDialogChatBloc>(_args.dialog.id, _args.dialog.phone, _context->user,
                                                          _context->messenger, _context->events,
                                                          _context->miniCrm);
        // Connected before the first event is added, so no state that the load brings is missed.
        connect(_bloc.get(), &BlocBase::stateChanged, this, [this] { _onState(true); });
        _bloc->followClientsOf(_context->contactBook);
    } else {
        log.w("MessengerDialogChatView: no shell scope with the messenger; the chat stays empty");
    }
    // Draws the starting state without reacting to it: no message is shown and the page does not
    // leave.
    _onState(false);
    // The first load asks for no separate loading state but does look the client up in the mini
    // CRM. No number goes with the event; the bloc got the dialog's number in its constructor.
    if (_bloc) _bloc->add(MessengerDialogChatLoadEvent{false, true, std::nullopt});
}

// Cuts the bloc's signals first, since a state published while it closes must not reach a page
// being destroyed. Then the bloc is handed over to the closing task. A callback still held here
// means that leave never ran, and it gets nullopt.
MessengerDialogChatView::~MessengerDialogChatView() {
    if (_confirmation) _confirmation->close();
    if (_bloc) {
        _bloc->disconnect(this);
        startTask(closeMessengerChatBloc(std::move(_bloc)),
                  QStringLiteral("MessengerDialogChatView:dispose"));
    }
    if (_onResult) std::exchange(_onResult, {})(std::nullopt);
}

// Opens the page on the navigator of args.context. Without a context or a navigator it returns
// null and onResult is dropped without being called. The callback is set before the push, so it is
// in place for whatever happens to the page from then on.
MessengerDialogChatView* MessengerDialogChatView::route(const MessengerDialogChatArgs& args,
                                                        ChatPageResult onResult) {
    log.d("MessengerDialogChatView:route");
    Navigator* navigator = args.context ? Navigator::of(args.context) : nullptr;
    if (!navigator) return nullptr;
    auto* page = new MessengerDialogChatView(args);
    page->_onResult = std::move(onResult);
    navigator->push(QStringLiteral("MessengerDialogChatView"), page);
    return page;
}

// Answers the opener first and removes the page last, as the page may not outlive its removal. The
// exchange empties the callback before calling it, so the destructor cannot answer a second time.
void MessengerDialogChatView::leave(bool result) {
    log.d("MessengerDialogChatView:leave");
    if (_onResult) std::exchange(_onResult, {})(result);
    if (Navigator* navigator = Navigator::of(this)) navigator->removeRoute(this);
}

// ---- reading the state

const MessengerDialogChatLoadedState* MessengerDialogChatView::_loaded() const {
    // The pointer leads into the bloc's current state. It is good only until the next state is
    // published, so fetch it anew in each handler and do not store it.
    return _bloc ? std::get_if<MessengerDialogChatLoadedState>(&_bloc->state()) : nullptr;
}

std::optional<User> MessengerDialogChatView::_user() const {
    if (!_args.messengerBloc) return std::nullopt;
    return _args.messengerBloc->user();
}

// The widget that sheets, editors and calls are opened from: the one that opened this page, or
// else the parent.
QWidget* MessengerDialogChatView::_opener() const { return _args.context ? _args.context : parentWidget(); }

QString MessengerDialogChatView::nameText() const { return _name->text(); }
QString MessengerDialogChatView::fullName() const { return _fullName; }
// isVisible() is true only when the whole page is on screen, so a page not yet shown gives an
// empty text even if the dialog has a number.
QString MessengerDialogChatView::phoneText() const {
    return _phone->isVisible() ? _phone->text() : QString();
}
QAbstractButton* MessengerDialogChatView::backButton() const { return _back; }
// The close and menu buttons exist from the start but count only in the loaded state; in the
// others they are hidden and null is returned.
QAbstractButton* MessengerDialogChatView::closeButton() const { return _loaded() ? _close : nullptr; }
QToolButton* MessengerDialogChatView::menuButton() const { return _loaded() ? _menu : nullptr; }
QAbstractButton* MessengerDialogChatView::barButton() const { return _barButton.data(); }
// isVisibleTo asks whether the button would show if the page did, so the answer does not depend on
// the page being on screen.
QAbstractButton* MessengerDialogChatView::historyButton() const {
    return _history->isVisibleTo(this) ? _history : nullptr;
}
QWidget* MessengerDialogChatView::body() const { return _stack->currentWidget(); }
ModalOverlay* MessengerDialogChatView::closeConfirmation() const { return _confirmation.data(); }

// Reads the entries back from the menu. The check for a loaded state is needed because
// _buildHeader leaves the old actions in the menu when the state is not loaded. triggerMenu relies
// on this list to decide what may run.
QList<QPair<int, QString>> MessengerDialogChatView::menuEntries() const {
    QList<QPair<int, QString>> out;
    if (!_loaded()) return out;
    for (QAction* a : _actionsMenu->actions())
        out << qMakePair(a->data().toInt(), a->text());
    return out;
}

// ---- building

void MessengerDialogChatView::_onState(bool react) {
    // A copy, so `loaded` stays valid through the whole pass even if the bloc moves on meanwhile.
    // Without a bloc the default is the variant's first alternative, the loading state, and the
    // !_bloc below turns it into the error page.
    const MessengerDialogChatState state = _bloc ? _bloc->state() : MessengerDialogChatState{};
    const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state);
    // A message the service did not take waits for the chat to come back.
    if (const auto* error = std::get_if<MessengerDialogChatErrorState>(&state); react && error)
        if (error->unsentText) _unsent = _unsent ? *_unsent + "\n" + *error->unsentText : *error->unsentText;
    _buildHeader(loaded);
    _buildBar(loaded);
    _buildBody(loaded, std::holds_alternative<MessengerDialogChatErrorState>(state) || !_bloc);
    // The controller publishes only states that differ from the last one:
    // each is reacted to once.
    if (react) _react();
    // Set after _react, which needs the value of the state before. A state that is not loaded
    // resets it to false.
    _contactRequestWasSent = loaded && loaded->isSuccessRequestContactDetails;
}

// Runs only from the bloc's signal, so _bloc is not null here. One state leads to one reaction at
// most, because each branch returns.
void MessengerDialogChatView::_react() {
    const MessengerDialogChatState& state = _bloc->state();
    if (const auto* error = std::get_if<MessengerDialogChatErrorState>(&state)) {
        SnackBarAlert::show(this, error->message);
        return;
    }
    if (const auto* update = std::get_if<MessengerDialogChatUpdateState>(&state)) {
        // Only the first update state counts; a second one before the page has gone must not start
        // another leave.
        if (_leaving) return;
        _leaving = true;
        const bool result = update->popResult;
        QPointer<MessengerDialogChatView> self(this);
        // Leaves on the next turn of the event loop: this code still runs inside the bloc's
        // signal, and leaving takes down the page that owns the bloc.
        QTimer::singleShot(0, this, [self, result] {
            if (self) self->leave(result);
        });
        return;
    }
    const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&state);
    if (!loaded) return;
    // Needs no memory of the last state, unlike the contact request below, because copyWith drops
    // this flag again.
    if (loaded->isSuccessCreateEntityInCrm) {
        SnackBarInfo::show(this, trKey(QStringLiteral("Data successfully sent")));
        return;
    }
    // Shown when the request succeeds, not again with every later state
    // that still carries the flag (each push reloads the dialog).
    if (loaded->isSuccessRequestContactDetails && !_contactRequestWasSent && loaded->dialog.fio.isEmpty() &&
        loaded->dialog.phone.isEmpty())
        SnackBarInfo::show(this, trKey(QStringLiteral("The contact request has been successfully sent")));
}

void MessengerDialogChatView::_buildHeader(const MessengerDialogChatLoadedState* loaded) {
    // Picks the name by rank. The dialog the page was opened with gives the fallback; the loaded
    // fio beats it when not empty; a client found in the mini CRM beats both, but only while
    // crmIntegrationExists is false. With the flag true, that client is passed over and fio is
    // used.
    QString name =
        _args.dialog.isSmsMessengerDialog() ? _args.dialog.dialogName() : _args.dialog.clientName();
    if (loaded) {
        if (loaded->clientMiniCrm && !loaded->crmIntegrationExists)
            name = loaded->clientMiniCrm->fullName;
        else if (!loaded->dialog.fio.isEmpty())
            name = loaded->dialog.fio;
    }
    // The name as the server gave it goes into a new client; the header
    // shows it bounded and without bidi controls.
    _fullName = name;
    // Bounded first and shortened second: the label gets the ellipsis form, while the tooltip
    // keeps the longer bounded name.
    const QString shownName = OutsideText::shown(name, OutsideText::kMaxNameLength);
    _name->setText(StrHelper::ellipsis(styles::getEllipsisLengthName(), shownName));
    setPlainToolTip(_name, shownName);
    const bool phone = loaded && !loaded->dialog.phone.isEmpty();
    _phone->setText(phone ? TransformerHelper::prettyDirectionTransformer(
                                OutsideText::shown(loaded->dialog.phone, OutsideText::kMaxNumberLength))
                          : QString());
    _phone->setVisible(phone);
    // In any other state both buttons are hidden and the method ends below, with the old actions
    // left in the menu.
    _close->setVisible(loaded != nullptr);
    _menu->setVisible(loaded != nullptr);
    if (!loaded) return;

    // The actions menu, by the state's number and flags.
    const bool hasPhone = !loaded->dialog.phone.isEmpty();
    // Both flags must be false for the contact entries, and both true for the send entry. With a
    // number and only one flag set, neither group appears and the menu holds just call, scoutInfo
    // and transferDialog.
    const bool noCrm = !loaded->crmIntegrationEnabled && !loaded->crmIntegrationExists;
    const bool client = loaded->clientMiniCrm.has_value();
    // A visitor of the "chat" integration who gave no name. The send entry needs an empty phone
    // anyway, so here there would be neither a name nor a number to send.
    const bool anonymousWebChat =
        _args.dialog.integrationName == QLatin1String("chat") && loaded->dialog.fio.isEmpty();
    // The order of insertion is the order in the menu, and it also counts in the comparison below.
    QList<Action> entries;
    if (hasPhone) entries << call;
    if (hasPhone && noCrm && client) entries << editContact;
    if (hasPhone && noCrm && !client) entries << createContact << addToExisting;
    entries << scoutInfo;
    // Offered only without a number. With one, and the integration enabled, _buildBar shows the
    // same action as a bar.
    if (!hasPhone && loaded->crmIntegrationEnabled && loaded->crmIntegrationExists && !anonymousWebChat)
        entries << sendToCrm;
    entries << transferDialog;
    // The menu itself is the record of what is shown: each action carries its id as data, set when
    // the menu was last filled.
    QList<Action> shown;
    for (QAction* a : _actionsMenu->actions())
        shown << Action(a->data().toInt());
    // A push while the menu is open leaves it as it is when nothing changed.
    if (shown == entries) return;
    _actionsMenu->clear();
    for (const Action value : entries) {
        // Holds the untranslated labels, which are translated each time the menu is filled. A new
        // Action needs a row here, since value() gives a null label for an id it does not find.
        static const QHash<int, QPair<const char*, QString>> kEntries{
            {call, {"Call", QStringLiteral("call")}},
            {editContact, {"Edit contact", QStringLiteral("edit")}},
            {createContact, {"Create contact", QStringLiteral("add_contact")}},
            {addToExisting, {"Add to existing", QStringLiteral("add_to_contact")}},
            {scoutInfo, {"Scout info", QStringLiteral("scout_info")}},
            {sendToCrm, {"Send client data to CRM", QStringLiteral("sendToCRM")}},
            {transferDialog, {"Transfer dialog", QStringLiteral("transfer_dialog")}}};
        const auto& [label, icon] = kEntries.value(value);
        QAction* a = _actionsMenu->addAction(messengerChatMenuIcon(icon), trKey(QString::fromUtf8(label)));
        a->setData(int(value));
        // The id is captured by value and checked again in triggerMenu, because the state may have
        // changed since the menu was filled.
        connect(a, &QAction::triggered, this, [this, value] { triggerMenu(value); });
    }
}

// Shows one bar at most, and the first matching case wins. Take a dialog outside "chat" with
// needIntroduce set and neither name nor number: it gets the contact request; once that has
// succeeded, the phone number request; and when a number arrives, the send bar if the integration
// is enabled.
void MessengerDialogChatView::_buildBar(const MessengerDialogChatLoadedState* loaded) {
    Bar kind = Bar::none;
    if (loaded) {
        const MessengerDialogChat& d = loaded->dialog;
        if (!loaded->isSuccessRequestContactDetails && d.needIntroduce && d.fio.isEmpty() &&
            d.phone.isEmpty())
            kind = Bar::requestContactDetails;
        else if (_args.dialog.integrationName != QLatin1String("chat") && d.phone.isEmpty())
            kind = Bar::requestPhoneNumber;
        else if (loaded->crmIntegrationEnabled && !d.phone.isEmpty())
            kind = Bar::sendDataToCrm;
    }
    // Same kind, same button: a reload must not replace a button the manager may be pressing. The
    // second half rebuilds a bar whose button has gone.
    if (kind == _barKind && (kind == Bar::none || _barButton)) return;
    _barKind = kind;
    // deleteLater and not delete, so the old button outlives an event it may still be handling.
    if (_barButton) _barButton->deleteLater();
    _barButton = nullptr;
    // An empty slot is hidden, so the body moves up to the header.
    _barSlot->setVisible(kind != Bar::none);
    const QString data = QStringLiteral("assets/images/getData.svg");
    QPushButton* b = nullptr;
    switch (kind) {
    case Bar::none: return;
    case Bar::requestContactDetails:
        b = messengerChatBarButton(data, trKey(QStringLiteral("Request contact details")),
                                   kMessengerChatOrange, _barSlot);
        connect(b, &QPushButton::clicked, this, [this] {
            log.d("MessengerDialogChatView:requestContactDetails");
            if (_bloc) _bloc->add(MessengerDialogChatRequestContactDetailsEvent{});
        });
        break;
    case Bar::requestPhoneNumber:
        b = messengerChatBarButton(data, trKey(QStringLiteral("Request phone number")), kMessengerChatOrange,
                                   _barSlot);
        // Made once and owned by the page, not by the button, so it outlasts the bar being
        // replaced and its actions are connected only once.
        if (!_phoneRequestMenu) {
            _phoneRequestMenu = new QMenu(this);
            _phoneRequestMenu->setObjectName(QStringLiteral("messengerChatPhoneRequest"));
            _phoneRequestMenu->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeMedium()));
            _phoneRequestMenu->setStyleSheet(styles::popupMenuStyleSheet(
                QStringLiteral("QMenu::item { min-height: 40px; padding: 0 24px; } "
                               "QMenu::item:selected { background: #EEEEEE; color: black; }")));
            // The language names stay as they are in every language.
            for (const QString& option : RequestPhoneNumberOptions::options()) {
                QAction* a = _phoneRequestMenu->addAction(option);
                // The option is captured by value, as the loop's reference is gone by the time the
                // action is chosen.
                connect(a, &QAction::triggered, this, [this, option] { chooseRequestLanguage(option); });
            }
        }
        // Capturing the raw button is fine because the connection ends with it. The menu opens
        // right below the button and at least as wide.
        connect(b, &QPushButton::clicked, this, [this, b] {
            _phoneRequestMenu->setMinimumWidth(b->width());
            _phoneRequestMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
        });
        break;
    case Bar::sendDataToCrm:
        b = messengerChatBarButton(QStringLiteral("assets/images/popup_menu_icons/sendToCRM.svg"),
                                   trKey(QStringLiteral("Send client data to CRM")), kMessengerChatAmber,
                                   _barSlot);
        connect(b, &QPushButton::clicked, this, [this] {
            log.d("MessengerDialogChatView:sendDataToCrm");
            // Read at the click, not when the bar was built: the button stays through reloads of
            // the same kind, and the number may have changed by then.
            const auto* now = _loaded();
            if (_bloc && now)
                _bloc->add(MessengerDialogChatCreateEntityInCRMEvent{_args.dialog, now->dialog.phone});
        });
        break;
    }
    _barLayout->addWidget(b);
    // A child added to a parent already on screen starts hidden, so it is shown explicitly.
    b->show();
    _barButton = b;
}

void MessengerDialogChatView::_buildBody(const MessengerDialogChatLoadedState* loaded, bool isError) {
    // The button needs both the dialog's own flag and an earlier dialog left to ask for; onHistory
    // checks the same two conditions.
    _history->setVisible(loaded && loaded->dialog.showHistoryButton && !loaded->previousDialogId.isEmpty());
    if (loaded) {
        QList<ChatMessage> messages = loaded->getDashChatList();
        // A new manager record (a full load) needs a new view; what was
        // typed goes over to it.
        if (_chat && _chat->currentUser() != loaded->manager) {
            // Taken before the old view is dropped and set on the new one below. The managers are
            // compared by identity, so a state made with copyWith, which passes on the same
            // pointer, keeps the view.
            const QString typed = _chat->input()->toPlainText();
            _stack->removeWidget(_chat);
            _chat->deleteLater();
            _chat = nullptr;
            _chat = new ChatView(
                loaded->manager, messages,
                [this](const ChatMessage& m, QPlainTextEdit* input) { _onSend(m.text, input); }, false,
                _stack);
            _chat->input()->setPlainText(typed);
            _stack->addWidget(_chat);
        } else if (_chat) {
            _chat->setMessages(std::move(messages));
        } else {
            _chat = new ChatView(
                loaded->manager, std::move(messages),
                [this](const ChatMessage& m, QPlainTextEdit* input) { _onSend(m.text, input); }, false,
                _stack);
            _stack->addWidget(_chat);
        }
        _stack->setCurrentWidget(_chat);
        // Done only now, when a view surely exists. Texts refused before the chat came back are
        // joined by line breaks, "a" and then "b" giving two lines; the exchange makes sure they
        // are put back once.
        if (_unsent) _chat->restoreUnsent(*std::exchange(_unsent, std::nullopt));
        _placeHistoryButton();
        _history->raise();
        return;
    }
    if (isError) {
        // Created at the first error and reused, so the hosts it waits for are fixed at that
        // moment.
        if (!_error) {
            _error = new ErrorPage(QString::fromUtf8(ErrorPage::kLoadErrorText), [this] {
                log.d("MessengerDialogChatView:reload");
                // The defaults ask for no loading state and no CRM look-up, so this is lighter
                // than the constructor's load.
                if (_bloc) _bloc->add(MessengerDialogChatLoadEvent{});
            });
            if (_bloc) _error->setHosts(_bloc->addresses());
            _stack->addWidget(_error);
        }
        _stack->setCurrentWidget(_error);
        return;
    }
    // Reached for the loading state and also for the update state, while the page waits to leave.
    _stack->setCurrentWidget(_loading);
}

void MessengerDialogChatView::_placeHistoryButton() {
    // Keeps 12 pixels from the top and the right: a body 800 wide puts the left edge at 800 - 40 -
    // 12 = 748.
    _history->move(_bodyArea->width() - kMessengerChatHistorySize - 12, 12);
}

bool MessengerDialogChatView::eventFilter(QObject* watched, QEvent* event) {
    // The resize event comes after the new geometry is set, so width() is already the new one. The
    // event is only observed and still goes on to the body area.
    if (watched == _bodyArea && event->type() == QEvent::Resize) _placeHistoryButton();
    return QWidget::eventFilter(watched, event);
}

// ---- actions

void MessengerDialogChatView::_onSend(const QString& text, QPlainTextEdit* input) {
    log.d("MessengerDialogChatView:_onSend");
    // Emptied at once, without waiting for the service. A text that was refused comes back with
    // the error state as unsentText, and _buildBody restores it.
    if (input) input->clear();
    if (_bloc) _bloc->add(MessengerDialogChatSendMessageEvent{text});
}

void MessengerDialogChatView::_copyPhone() {
    log.d("MessengerDialogChatView:_copyPhone");
    const auto* loaded = _loaded();
    if (!loaded || loaded->dialog.phone.isEmpty()) return;
    // Copies the number from the state, not the label's text, which was shortened and prepared for
    // display.
    copyToClipboard(this, TransformerHelper::clearedPhoneNumber(loaded->dialog.phone),
                    QStringLiteral("Number copied to clipboard"));
}

// Checks the conditions again and does not rely on the button being hidden; when nothing is left
// the manager gets a message. A loaded state implies a bloc, so _bloc is used without a test.
void MessengerDialogChatView::onHistory() {
    log.d("MessengerDialogChatView:onHistory");
    const auto* loaded = _loaded();
    if (!loaded || !loaded->dialog.showHistoryButton || loaded->previousDialogId.isEmpty()) {
        SnackBarInfo::show(this, trKey(QStringLiteral("No more closed dialogs found")));
        return;
    }
    _bloc->add(MessengerDialogChatLoadHistoryEvent{loaded->dialog.clientId, loaded->previousDialogId});
}

void MessengerDialogChatView::chooseRequestLanguage(const QString& option) {
    log.d("MessengerDialogChatView:chooseRequestLanguage " + option);
    if (!_bloc) return;
    try {
        // getMessage turns the chosen option into the text of the request. If it throws for an
        // option it does not accept, the error is logged and nothing is sent.
        _bloc->add(MessengerDialogChatRequestPhoneNumberEvent{RequestPhoneNumberOptions::getMessage(option)});
    } catch (const std::invalid_argument& e) {
        log.e("MessengerDialogChatView:chooseRequestLanguage", QString::fromUtf8(e.what()));
    }
}

void MessengerDialogChatView::openCloseConfirmation() {
    log.d("MessengerDialogChatView:openCloseConfirmation");
    // A second click while the question is open does nothing. _confirmation becomes null when the
    // dialog is destroyed, and then it can be asked again.
    if (_confirmation || !_loaded()) return;
    QPointer<MessengerDialogChatView> self(this);
    // The dialog may outlive the page, so its callback holds a guarded pointer and also checks
    // that the bloc is still open.
    _confirmation = closeDialogConfirmationDialog(this, [self] {
        if (!self) return;
        log.d("MessengerDialogChatView:closeDialog");
        if (self->_bloc && !self->_bloc->isClosed()) self->_bloc->add(MessengerDialogChatCloseDialogEvent{});
    });
}

void MessengerDialogChatView::_call() {
    log.d("MessengerDialogChatView:_call");
    const auto* loaded = _loaded();
    if (!loaded || loaded->dialog.phone.isEmpty()) return;
    // Like every dial control: no sixth call.
    CallView::dialAndRoute(this, _context ? _context->voip : nullptr, loaded->dialog.phone, _opener());
}

// Runs a menu entry by its id. The id is checked against the entries offered now, before the cast
// to Action: sendToCrm, for one, does nothing once the dialog has a number.
void MessengerDialogChatView::triggerMenu(int value) {
    log.d("MessengerDialogChatView:triggerMenu " + QString::number(value));
    const auto* loaded = _loaded();
    if (!loaded) return;
    bool offered = false;
    for (const auto& entry : menuEntries())
        offered = offered || entry.first == value;
    if (!offered) return;
    // A reference into the bloc's state, so each case copies what it needs into the arguments
    // before it opens anything.
    const MessengerDialogChat& dialog = loaded->dialog;
    QWidget* opener = _opener();
    const std::optional<User> user = _user();
    switch (Action(value)) {
    case scoutInfo:
        tile_routes::openScoutInfo(opener, ScoutInfoArgs{_args.dialog.googleClientId, dialog.phone});
        return;
    case createContact: {
        CreateContactPageClientActionArgs args;
        args.crmIntegrationExists = loaded->crmIntegrationExists;
        args.isDisabledSave = false;
        args.openerBloc = _bloc.get();
        // Prefills the new client with the dialog's number as a work phone and with the full name,
        // not the shortened one in the header. The user id is 0 when no user is known.
        args.client = Client::newClientFromTemplate(ClientContact::newWorkPhone(dialog.phone), _fullName,
                                                    _args.dialog.googleClientId, user ? user->id : 0);
        tile_routes::openClientEditor(opener, args);
        return;
    }
    case addToExisting: {
        ModalBottomSheet sheet;
        sheet.phone = dialog.phone;
        sheet.context = opener;
        sheet.bloc = _bloc.get();
        addContactToExistingModalBottomSheet(opener, sheet);
        return;
    }
    case editContact: {
        // Being offered proves that there is a client, but its id is optional as well, and the
        // editor is opened by id.
        if (!loaded->clientMiniCrm || !loaded->clientMiniCrm->id) return;
        EditContactPageClientActionArgs args;
        args.crmIntegrationExists = loaded->crmIntegrationExists;
        args.isDisabledSave = false;
        args.openerBloc = _bloc.get();
        args.contactId = *loaded->clientMiniCrm->id;
        args.number = dialog.phone;
        tile_routes::openClientEditor(opener, args);
        return;
    }
    case call: _call(); return;
    // The entry is offered only for a dialog without a number, so an empty one is passed; the bar
    // passes the real number.
    case sendToCrm: _bloc->add(MessengerDialogChatCreateEntityInCRMEvent{_args.dialog, QString()}); return;
    case transferDialog: {
        ModalBottomSheet sheet;
        sheet.phone = dialog.phone;
        sheet.context = opener;
        sheet.bloc = _bloc.get();
        // Taken from the loaded dialog, not from the one the page was opened with.
        sheet.dialogId = dialog.dialogId;
        transferDialodModalBottomSheet(opener, sheet);
        return;
    }
    }
}

}  // namespace softdesk

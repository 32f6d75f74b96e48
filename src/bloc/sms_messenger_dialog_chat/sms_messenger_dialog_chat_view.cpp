/*
 * Shows one SMS conversation and turns what the user does into controller events. Events go to the
 * bloc, each new state comes back through _onState, and that alone picks the visible page of the
 * stack and refreshes the header. A typed message either goes straight out or waits in the input
 * while a sender is picked. Overlays and queued calls can outlast the state or the page they came
 * from, so they hold copies and QPointers. The result callback is emptied before it is called, so
 * it runs at most once, at the latest in the destructor.
 */
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_book/add_contact_to_existing_modal_bottom_sheet.h"
#include "bloc/contact_book/transfer_dialod_modal_bottom_sheet.h"
#include "bloc/messenger/actions_menu.h"
#include "bloc/messenger/chat_header_button.h"
#include "bloc/messenger/chat_view.h"
#include "bloc/messenger/close_dialog_confirmation_dialog.h"
#include "bloc/messenger/header_user_phone_number_widget.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "env/env.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/helpers/clipboard_helper.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace softdesk {

namespace {

// QT_TRANSLATE_NOOP only marks the literal for extraction; the lookup happens where the text is
// shown, through TrLabel or trKey.
const char* const kSmsNoNumbersText = QT_TRANSLATE_NOOP(
    "softdesk",
    "There are no numbers in the project that support sending SMS. Please activate at least 1 number in "
    "your Vexmoor account or contact the project administrator.");
const char* const kSmsNoSenderText = QT_TRANSLATE_NOOP(
    "softdesk", "There is no number to send SMS from. Please contact the project administrator.");
// Keeps literals that are passed as plain keys visible to the translation extractor. A key
// reworded at its place of use has to be reworded here too.
[[maybe_unused]] const char* const kSmsChatTexts[] = {
    QT_TRANSLATE_NOOP("softdesk", "Send SMS from number:"),
    QT_TRANSLATE_NOOP("softdesk", "Close dialog"),
    QT_TRANSLATE_NOOP("softdesk", "Are you sure you want to end the conversation?"),
    QT_TRANSLATE_NOOP("softdesk", "Yes"),
    QT_TRANSLATE_NOOP("softdesk", "No"),
    QT_TRANSLATE_NOOP("softdesk", "support"),
    QT_TRANSLATE_NOOP("softdesk", "Number copied to clipboard"),
    QT_TRANSLATE_NOOP("softdesk", "You have reached maximum active calls")};

const QString kSmsTurboSms = QStringLiteral("turbosms");

// Taking the pointer by value moves the controller into the coroutine's frame, so it is destroyed
// when the coroutine ends and not with the page that started it.
QCoro::Task<> closeSmsChatBloc(std::unique_ptr<SMSMessengerDialogChatBloc> bloc) {
    // The controller lives until its close has run.
    auto closeTask = bloc->close();
    co_await std::move(closeTask);
}

// QLabel guesses the format by default and would render text that looks like markup. Names and
// numbers come from outside, so the format is fixed to plain text.
QLabel* smsChatPlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// ---- the sender picker's entry

SmsSenderPickerEntry::SmsSenderPickerEntry(const SMSMessengerNumber& number, QWidget* parent)
    : QAbstractButton(parent), _number(number), _hasFlag(number.integration != kSmsTurboSms) {
    setObjectName(QStringLiteral("SmsSenderPickerEntry"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(2);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    // A sender whose integration is "turbosms" gets no flag, and its number line starts at the
    // left edge.
    if (_hasFlag) {
        SvgPicture* flag = AppIcons::getFlagByPhone(number.nAlias);
        flag->setParent(this);
        flag->setObjectName(QStringLiteral("SmsSenderFlag"));
        // The children let the mouse through, so that hover and press belong to the button and a
        // click anywhere on the row counts.
        flag->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(flag, 0, Qt::AlignVCenter);
    }
    QLabel* shown = smsChatPlainLabel(TransformerHelper::prettyDirectionTransformer(number.nAlias), this);
    shown->setObjectName(QStringLiteral("SmsSenderNumber"));
    shown->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeLarge()));
    shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(shown, 1);
    column->addLayout(line);
    QLabel* integration =
        smsChatPlainLabel(QStringLiteral("(") + number.integration + QStringLiteral(")"), this);
    integration->setObjectName(QStringLiteral("SmsSenderIntegration"));
    integration->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeSmall()));
    integration->setStyleSheet(QStringLiteral("color: #979797;"));
    integration->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(integration);
}

// The labels decide the size. The constructor sets a layout, so 200 by 56 is only a fallback for
// an entry without one.
QSize SmsSenderPickerEntry::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(200, 56); }

// Only the grey ground of a hovered or pressed row is drawn here; the flag and the labels are
// child widgets and paint themselves.
void SmsSenderPickerEntry::paintEvent(QPaintEvent*) {
    if (!underMouse() && !isDown()) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
}

// ---- the page

SMSMessengerDialogChatView::SMSMessengerDialogChatView(SMSMessengerDialogChatArgs args, QWidget* context,
                                                       QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _context(context) {
    // The style sheet below selects by this name, which keeps the white ground from spreading to
    // the child widgets.
    setObjectName(QStringLiteral("SMSMessengerDialogChatView"));
    // A QWidget subclass does not draw a style sheet background by itself; this attribute makes it
    // do so.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#SMSMessengerDialogChatView { background: white; }"));
    _shell = CallView::contextOf(context);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The app bar: back, the title column, the close button, the menu.
    _bar = new QWidget(this);
    _bar->setObjectName(QStringLiteral("SmsChatAppBar"));
    _bar->setMinimumHeight(56);
    auto* row = new QHBoxLayout(_bar);
    row->setContentsMargins(4, 4, 8, 4);
    row->setSpacing(8);
    auto* back = new QToolButton(_bar);
    back->setObjectName(QStringLiteral("SmsChatBack"));
    back->setAutoRaise(true);
    back->setIcon(kitIcon(QStringLiteral("arrow_back"), styles::kText, 24));
    back->setIconSize({24, 24});
    back->setFixedSize(48, 48);
    back->setCursor(Qt::PointingHandCursor);
    back->setFocusPolicy(Qt::NoFocus);
    back->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; border-radius: 24px; } "
                       "QToolButton:hover { background: #EEEEEE; }"));
    // Going back gives no result of its own: _onResult stays set, and the destructor then reports
    // nullopt. On the bottom page of the navigator the button does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this); navigator && navigator->canPop()) navigator->pop();
    });
    row->addWidget(back);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    // Stays empty and hidden until a loaded state brings a client with a name, see _updateHeader.
    _name = smsChatPlainLabel(QString(), _bar);
    _name->setObjectName(QStringLiteral("SmsChatName"));
    _name->setFont(styles::font(QStringLiteral("Open Sans"), styles::getFontSizeLarge(), 600));
    _name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _name->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
    _name->hide();
    titles->addWidget(_name);
    // The click copies from _args.phone and not from the label, whose text is shortened and
    // formatted for reading.
    _number = new HeaderUserPhoneNumber([this] { _copyNumber(); }, _bar);
    // The number as the dialog list has it from the server: shown bounded and
    // without bidi controls.
    _number->setText(TransformerHelper::prettyDirectionTransformer(
        OutsideText::shown(_args.phone, OutsideText::kMaxNumberLength)));
    _number->setObjectName(QStringLiteral("SmsChatNumber"));
    _number->setFont(styles::font(QStringLiteral("Open Sans"), styles::getFontSizeMedium()));
    _number->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
    titles->addWidget(_number);
    row->addLayout(titles, 1);
    _close = makeCloseDialogButton(_bar);
    _close->setObjectName(QStringLiteral("SmsChatCloseDialog"));
    _close->hide();
    connect(_close, &QToolButton::clicked, this, [this] { openCloseConfirmation(); });
    row->addWidget(_close, 0, Qt::AlignVCenter);
    // _updateHeader replaces the menu on each state; the holder of fixed size keeps its place in
    // the bar steady.
    _menuSlot = new QWidget(_bar);
    _menuSlot->setFixedSize(48, 48);
    auto* slot = new QHBoxLayout(_menuSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_menuSlot, 0, Qt::AlignVCenter);
    column->addWidget(_bar);
    auto* shade = new QFrame(this);
    shade->setFixedHeight(1);
    shade->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
    column->addWidget(shade);

    // Three pages exist from the start. The conversation joins them in _showLoaded, once there is
    // a manager and messages to build it from.
    _stack = new QStackedWidget(this);
    _loading = new LoadingView(_stack);
    _stack->addWidget(_loading);
    // Retry asks for the same number again. The page is also shown when the shell gave no
    // messenger, so the controller may be absent here.
    _error = new ErrorPage(QString::fromLatin1(ErrorPage::kLoadErrorText), [this] {
        if (_bloc && !_bloc->isClosed()) _bloc->add(SMSMessengerDialogChatLoadEvent{_args.phone, {}, {}});
    });
    _stack->addWidget(_error);
    _noNumbersPage = new QWidget(_stack);
    auto* centre = new QVBoxLayout(_noNumbersPage);
    centre->setContentsMargins(24, 24, 24, 24);
    _noNumbers = new TrLabel(QString::fromUtf8(kSmsNoNumbersText), _noNumbersPage);
    _noNumbers->setObjectName(QStringLiteral("SmsChatNoNumbers"));
    _noNumbers->setWordWrap(true);
    _noNumbers->setAlignment(Qt::AlignCenter);
    _noNumbers->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeLarge()));
    _noNumbers->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
    centre->addStretch(1);
    centre->addWidget(_noNumbers);
    centre->addStretch(1);
    _stack->addWidget(_noNumbersPage);
    _stack->setCurrentWidget(_loading);
    column->addWidget(_stack, 1);

    // The button belongs to no layout: it floats over the stack, and _placeHistoryButton has to
    // move it whenever the geometry changes.
    _history = makeChatHistoryButton(this, 40);
    _history->setObjectName(QStringLiteral("SmsChatHistory"));
    _history->hide();
    // The state is read at the time of the click, so each press asks for the dialog before the
    // earliest one known by then.
    connect(_history, &QToolButton::clicked, this, [this] {
        const SMSMessengerDialogChatLoadedState* loaded = _loaded();
        if (!loaded || !loaded->dialog || !_bloc) return;
        _bloc->add(
            SMSMessengerDialogChatLoadHistoryEvent{loaded->dialog->clientId, loaded->previousDialogId});
    });

    // The conversation needs the shell's messenger, mini CRM and user.
    if (_shell && _shell->messenger && _shell->miniCrm && _shell->user) {
        _bloc = std::make_unique<SMSMessengerDialogChatBloc>(_args.phone, _shell->user, _shell->messenger,
                                                             _shell->events, _shell->miniCrm, _shell->core);
        // Connected before the first event is added, so that no state the load brings can be
        // missed.
        connect(_bloc.get(), &BlocBase::stateChanged, this, [this] { _onState(); });
        _bloc->add(SMSMessengerDialogChatLoadEvent{_args.phone, std::nullopt, std::nullopt});
    } else {
        log.w("SMSMessengerDialogChatView: no messenger in this shell");
        // There is no error to tell about, so the error page appears without a snack bar.
        _showError(false, std::nullopt);
    }
}

// Takes down what hangs on the page in order: the overlays first, then the controller, and last
// the word to the opener if leave() has not given it.
SMSMessengerDialogChatView::~SMSMessengerDialogChatView() {
    if (_picker) _picker->close();
    if (_confirmation) _confirmation->close();
    // The contact-book sheet keeps this page's controller as a plain pointer
    // and may still rebuild its rows when its list arrives: it goes now,
    // not later.
    if (_sheet) {
        _sheet->close();
        // If close() has already deleted the sheet, the QPointer is null and the delete does
        // nothing.
        delete _sheet.data();
    }
    if (_bloc) {
        // States emitted while the controller closes must not reach a page that is being
        // destroyed.
        _bloc->disconnect(this);
        startTask(closeSmsChatBloc(std::move(_bloc)), QStringLiteral("SMSMessengerDialogChatView:dispose"));
    }
    // leave() empties _onResult, so this runs only when the page went without a result, and
    // nullopt tells the opener so.
    if (_onResult) std::exchange(_onResult, {})(std::nullopt);
}

// Returns null when there is no context or no navigator above it; onResult is then dropped without
// being called. Otherwise the callback is in place before the push, so the page cannot go away
// without reporting.
SMSMessengerDialogChatView* SMSMessengerDialogChatView::route(QWidget* context,
                                                              const SMSMessengerDialogChatArgs& args,
                                                              ChatPageResult onResult) {
    log.d("SMSMessengerDialogChatView:route");
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) return nullptr;
    auto* page = new SMSMessengerDialogChatView(args, context);
    page->_onResult = std::move(onResult);
    navigator->push(QStringLiteral("SMSMessengerDialogChatView"), page, args.phone);
    return page;
}

// The opener hears the result while the page still exists. The route is removed last because that
// deletes the page, so no member may be touched after it. The page is named to the navigator
// instead of popping whatever lies on top.
void SMSMessengerDialogChatView::leave(bool result) {
    log.d("SMSMessengerDialogChatView:leave");
    if (_onResult) std::exchange(_onResult, {})(result);
    if (Navigator* navigator = Navigator::of(this)) navigator->removeRoute(this);
}

QWidget* SMSMessengerDialogChatView::currentBody() const { return _stack->currentWidget(); }

QList<SmsSenderPickerEntry*> SMSMessengerDialogChatView::senderEntries() const {
    if (!_picker || !_picker->content()) return {};
    return _picker->content()->findChildren<SmsSenderPickerEntry*>();
}

// The opener's widget may be gone before this page is; the page itself then serves as the context
// for further routes.
QWidget* SMSMessengerDialogChatView::_host() { return _context ? _context.data() : this; }

// Points into the state held by the controller and is good only until the next state replaces it.
// Callbacks that run later therefore copy the values they need, such as the dialog's id, and do
// not keep this pointer.
const SMSMessengerDialogChatLoadedState* SMSMessengerDialogChatView::_loaded() const {
    return _bloc ? std::get_if<SMSMessengerDialogChatLoadedState>(&_bloc->state()) : nullptr;
}

void SMSMessengerDialogChatView::_onState() {
    if (!_bloc) return;
    // A copy, so that all the branches below work on one and the same state.
    const SMSMessengerDialogChatState state = _bloc->state();
    const bool changed = !_previous || !(*_previous == state);
    // Two failures alike are told once, whatever text each kept.
    const auto* previousError =
        _previous ? std::get_if<SMSMessengerDialogChatErrorState>(&*_previous) : nullptr;
    const auto* error = std::get_if<SMSMessengerDialogChatErrorState>(&state);
    // A retry that fails the same way is told again: after error, loading, error the previous
    // state is the loading one, so previousError is null and the second failure counts as new.
    const bool newError = changed && error && !(previousError && previousError->error == error->error);
    // previousError points inside _previous, so newError has to be worked out before this
    // assignment.
    _previous = state;
    const auto* loaded = std::get_if<SMSMessengerDialogChatLoadedState>(&state);
    // Runs for each state; a null pointer hides the name, the close button, the menu and the
    // history button.
    _updateHeader(loaded);
    if (loaded) {
        _showLoaded(*loaded);
    } else if (error) {
        // A message the service did not take waits for the chat to come back.
        if (changed && error->unsentText)
            _unsent = _unsent ? *_unsent + "\n" + *error->unsentText : *error->unsentText;
        // Two like failures in a row that kept "a" and "b" show one snack bar, yet both texts are
        // gathered, and _unsent becomes "a\nb".
        _showError(newError, error->error);
    } else if (std::holds_alternative<SMSMessengerNoTarnIdState>(state)) {
        _showError(false, std::nullopt);
    } else if (const auto* enabled = std::get_if<SMSMessengerIsEnabledState>(&state);
               enabled && !enabled->isEnabled) {
        // Only a negative answer ends here. With isEnabled true the chain falls through to the
        // last branch and the loading page stays until the messages come.
        _stack->setCurrentWidget(_noNumbersPage);
    } else if (const auto* update = std::get_if<SMSMessengerDialogChatUpdateState>(&state)) {
        _stack->setCurrentWidget(_loading);
        // A repeated update state must not queue a second leave.
        if (!_left) {
            _left = true;
            const bool result = update->popResult;
            // Leaving deletes the page: not inside the controller's signal.
            QPointer<SMSMessengerDialogChatView> self(this);
            QTimer::singleShot(0, this, [self, result] {
                if (self) self->leave(result);
            });
        }
    } else {
        _stack->setCurrentWidget(_loading);
    }
}

void SMSMessengerDialogChatView::_updateHeader(const SMSMessengerDialogChatLoadedState* loaded) {
    const bool named = loaded && loaded->clientMiniCrm;
    // The named flag guards each use of clientMiniCrm below, also when loaded itself is null.
    if (named) {
        const QString fullName = loaded->clientMiniCrm->fullName;
        _name->setText(StrHelper::ellipsis(styles::getEllipsisLengthName(), fullName));
        setPlainToolTip(_name, fullName);
    }
    // A known client with an empty name leaves only the number in the title.
    _name->setVisible(named && !loaded->clientMiniCrm->fullName.isEmpty());
    _close->setVisible(loaded && loaded->dialog);
    // The entries depend on the client, the CRM and the open dialog, so the menu is built anew for
    // each state. It is hidden at once because deleteLater removes it only when control is back in
    // the event loop; until then it would show beside its successor.
    if (_menu) {
        _menu->hide();
        _menu->deleteLater();
        _menu = nullptr;
    }
    if (loaded) {
        std::optional<QString> clientId;
        // A client without an id gives the menu no client id at all, not a zero.
        if (loaded->clientMiniCrm && loaded->clientMiniCrm->id)
            clientId = QString::number(*loaded->clientMiniCrm->id);
        _menu =
            new ActionsMenu(clientId, loaded->crmIntegrationExists, loaded->dialog.has_value(), _menuSlot);
        _menuSlot->layout()->addWidget(_menu);
        connect(_menu, &ActionsMenu::selected, this, [this](int value) { onAction(value); });
    }
    _menuSlot->setVisible(loaded != nullptr);
    // History needs an open dialog, that dialog's own consent and the id of an earlier one. A
    // first conversation has no earlier id, so the button stays hidden.
    _history->setVisible(loaded && loaded->dialog && loaded->dialog->showHistoryButton &&
                         !loaded->previousDialogId.isEmpty());
    _placeHistoryButton();
}

void SMSMessengerDialogChatView::_showLoaded(const SMSMessengerDialogChatLoadedState& state) {
    const QList<ChatMessage> messages = state.getDashChatList();
    // The chat view is built for one manager. When the manager's id changes it is replaced;
    // otherwise only its messages are, and the view with its input field stays.
    if (_chat && _chat->currentUser() && state.manager && _chat->currentUser()->id != state.manager->id) {
        _chat->deleteLater();
        _chat = nullptr;
    }
    if (!_chat) {
        _chat = new ChatView(
            state.manager, messages,
            [this](const ChatMessage& message, QPlainTextEdit* input) { onSend(message.text, input); }, true,
            _stack);
        _chat->setObjectName(QStringLiteral("SmsChatConversation"));
        _stack->addWidget(_chat);
    } else {
        _chat->setMessages(messages);
    }
    _stack->setCurrentWidget(_chat);
    // Done last, when a chat view surely exists. The exchange empties _unsent, so the next loaded
    // state does not put the same text back again.
    if (_unsent) _chat->restoreUnsent(*std::exchange(_unsent, std::nullopt));
}

// The error page always appears; the snack bar needs both the alert flag and an error to tell.
void SMSMessengerDialogChatView::_showError(bool alert, const std::optional<TranslatableError>& error) {
    _stack->setCurrentWidget(_error);
    if (!alert || !error) return;
    // The argument may refer to the state local to _onState, which is gone when the timer fires.
    const TranslatableError shown = *error;
    QPointer<SMSMessengerDialogChatView> self(this);
    QTimer::singleShot(0, this, [self, shown] {
        if (!self) return;
        if (shown.supportLink)
            SnackBarAlert::show(self, shown.text, std::nullopt, Env::support(),
                                trKey(QStringLiteral("support")));
        else
            SnackBarAlert::show(self, shown.text);
    });
}

// Chooses between three ways: start a dialog at once when there is a single sender, continue the
// open dialog when its sender is still available, or else keep the text and ask for a sender.
void SMSMessengerDialogChatView::onSend(const QString& text, QPlainTextEdit* input) {
    log.d("SMSMessengerDialogChatView:onSend");
    const SMSMessengerDialogChatLoadedState* loaded = _loaded();
    if (!loaded || !_bloc) return;
    const QString to = TransformerHelper::clearedPhoneNumber(_args.phone);
    const std::vector<SMSMessengerNumber>& numbers = loaded->numbers;
    // Holds only without an open dialog. With a dialog from A and B as the sole number the picker
    // opens with one entry, so the change of sender is the user's choice.
    if (!loaded->dialog && numbers.size() == 1) {
        _bloc->add(
            SMSMessengerInitiateDialogEvent{numbers.front().nAlias, to, text, numbers.front().integration});
        return;
    }
    if (loaded->dialog) {
        const QString sender = loaded->dialog->smsNumber;
        // The open dialog can go on only from its own number. If it began from A and the project
        // now has B and C, the message starts a new dialog from the one picked.
        const bool listed =
            std::any_of(numbers.begin(), numbers.end(),
                        [&sender](const SMSMessengerNumber& n) { return n.nAlias == sender; });
        if (listed) {
            if (input) input->clear();
            _bloc->add(SMSMessengerDialogChatSendMessageEvent{text, loaded->dialog->dialogId});
            return;
        }
    }
    // The message waits in the input until a sender is chosen: the chat
    // empties the input after this returns, so it is put back.
    QPointer<QPlainTextEdit> field(input);
    // A zero timer fires after the chat has emptied the field. If the field already holds text
    // again, that text is left alone.
    QTimer::singleShot(0, this, [field, text] {
        if (!field || !field->toPlainText().isEmpty()) return;
        field->setPlainText(text);
        field->moveCursor(QTextCursor::End);
    });
    // Reached with or without an open dialog; the timer above has been queued already, so the
    // message is not lost here either.
    if (numbers.empty()) {
        SnackBarAlert::show(this, trKey(QString::fromUtf8(kSmsNoSenderText)));
        return;
    }
    _openSenderPicker(numbers, text, input);
}

void SMSMessengerDialogChatView::_openSenderPicker(const std::vector<SMSMessengerNumber>& numbers,
                                                   const QString& text, QPlainTextEdit* input) {
    log.d("SMSMessengerDialogChatView:_openSenderPicker");
    if (_picker) _picker->close();
    auto* sheet = new QWidget();
    sheet->setObjectName(QStringLiteral("smsSenderPicker"));
    sheet->setAttribute(Qt::WA_StyledBackground, true);
    sheet->setStyleSheet(
        QStringLiteral("#smsSenderPicker { background: white; border-top-left-radius: 10px; "
                       "border-top-right-radius: 10px; }"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 12, 0, 8);
    column->setSpacing(4);
    auto* title = new TrLabel(QStringLiteral("Send SMS from number:"), sheet);
    title->setObjectName(QStringLiteral("smsSenderPickerTitle"));
    title->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeLarge(), 600));
    title->setContentsMargins(16, 0, 16, 4);
    column->addWidget(title);

    // Has no parent yet: the scroll area takes ownership in setWidget.
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("smsSenderPickerList"));
    auto* entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);
    QPointer<SMSMessengerDialogChatView> self(this);
    // The chat view and its input may be replaced while the picker is open.
    QPointer<QPlainTextEdit> field(input);
    const QString to = TransformerHelper::clearedPhoneNumber(_args.phone);
    for (const SMSMessengerNumber& number : numbers) {
        auto* entry = new SmsSenderPickerEntry(number, list);
        // number, to and text are captured by value, because the list belongs to a state that may
        // be replaced before the user chooses.
        connect(entry, &QAbstractButton::clicked, this, [self, field, number, to, text] {
            if (!self) return;
            // The text put back by onSend is removed now that it is on its way.
            if (field) field->clear();
            if (self->_bloc && !self->_bloc->isClosed())
                self->_bloc->add(
                    SMSMessengerInitiateDialogEvent{number.nAlias, to, text, number.integration});
            // Comes last, as closing may take down the sheet together with the entry whose click
            // is still running.
            if (self->_picker) self->_picker->close();
        });
        entries->addWidget(entry);
        auto* divider = new QFrame(list);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
        entries->addWidget(divider);
    }
    // Keeps the entries at the top when the sheet's least height exceeds what they need.
    entries->addStretch(1);
    auto* scroll = new QScrollArea(sheet);
    scroll->setObjectName(QStringLiteral("smsSenderPickerScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->viewport()->setStyleSheet(QStringLiteral("background: white;"));
    column->addWidget(scroll, 1);
    // A low sheet: as high as its entries, at most 40 % of the window.
    const int wanted = 12 + title->sizeHint().height() + 12 + list->sizeHint().height();
    const int cap = window() ? qRound(window()->height() * 0.4) : 240;
    // In a window 800 high the cap is 320, so entries needing 500 scroll within 320 and a list
    // needing 90 gets 120. The floor wins over the cap: in a window 250 high the cap is 100, yet
    // the sheet is 120.
    sheet->setFixedHeight(qMax(120, qMin(wanted, cap)));
    _picker = ModalOverlay::open(this, sheet, ModalOverlay::Placement::sheet, true);
}

void SMSMessengerDialogChatView::openCloseConfirmation() {
    log.d("SMSMessengerDialogChatView:openCloseConfirmation");
    const SMSMessengerDialogChatLoadedState* loaded = _loaded();
    if (!loaded || !loaded->dialog) return;
    if (_confirmation) _confirmation->close();
    // Copied now, so that Yes closes the dialog the user was asked about even if the state has
    // changed meanwhile.
    const QString dialogId = loaded->dialog->dialogId;
    QPointer<SMSMessengerDialogChatView> self(this);
    _confirmation = closeDialogConfirmationDialog(this, [self, dialogId] {
        if (self && self->_bloc && !self->_bloc->isClosed())
            self->_bloc->add(SMSMessengerDialogChatCloseDialogEvent{dialogId});
    });
}

// Each entry checks again what it needs from the current state, since that may differ from the
// state the menu was built for. Without a loaded state nothing happens.
void SMSMessengerDialogChatView::onAction(int value) {
    log.d("SMSMessengerDialogChatView:onAction " + QString::number(value));
    const SMSMessengerDialogChatLoadedState* loaded = _loaded();
    if (!loaded) return;
    switch (value) {
    case ActionsMenu::scoutInfo: {
        QString clientId = loaded->clientId.value_or(QString());
        // The id from the loaded state comes first, the one the opener passed second; with neither
        // there is nobody to show.
        if (clientId.isEmpty()) clientId = _args.clientId;
        if (clientId.isEmpty()) return;
        tile_routes::openScoutInfo(
            _host(), ScoutInfoArgs{clientId, loaded->dialog ? loaded->dialog->phone : QString()});
        return;
    }
    case ActionsMenu::call: _call(); return;
    case ActionsMenu::createContact: {
        CreateContactPageClientActionArgs args;
        args.crmIntegrationExists = loaded->crmIntegrationExists;
        args.isDisabledSave = true;
        args.openerBloc = _bloc.get();
        // The new contact starts with this number as its work phone. An empty client id is passed
        // as nullopt, so it does not count as an id.
        args.client = Client::newClientFromTemplate(
            ClientContact::newWorkPhone(_args.phone), QString(),
            _args.clientId.isEmpty() ? std::nullopt : std::optional<QString>(_args.clientId),
            loaded->projectId);
        tile_routes::openClientEditor(_host(), args);
        return;
    }
    case ActionsMenu::addToExisting: {
        ModalBottomSheet sheet;
        sheet.phone = _args.phone;
        sheet.context = _host();
        sheet.bloc = _bloc.get();
        if (_sheet) _sheet->close();
        // Kept in _sheet so that the next sheet replaces this one and the destructor can delete it
        // before the controller goes.
        _sheet = addContactToExistingModalBottomSheet(this, sheet);
        return;
    }
    case ActionsMenu::editContact: {
        // The editor finds the contact by its mini CRM id, so a client without one cannot be
        // edited.
        if (!loaded->clientMiniCrm || !loaded->clientMiniCrm->id) return;
        EditContactPageClientActionArgs args;
        args.contactId = *loaded->clientMiniCrm->id;
        args.number = _args.phone;
        args.crmIntegrationExists = loaded->crmIntegrationExists;
        args.openerBloc = _bloc.get();
        args.isDisabledSave = false;
        tile_routes::openClientEditor(_host(), args);
        return;
    }
    case ActionsMenu::transfer: {
        // A transfer moves an open dialog and needs its id.
        if (!loaded->dialog) return;
        ModalBottomSheet sheet;
        sheet.phone = _args.phone;
        sheet.context = _host();
        sheet.bloc = _bloc.get();
        sheet.dialogId = loaded->dialog->dialogId;
        if (_sheet) _sheet->close();
        _sheet = transferDialodModalBottomSheet(this, sheet);
        return;
    }
    default: return;
    }
}

void SMSMessengerDialogChatView::_call() {
    log.d("SMSMessengerDialogChatView:_call");
    CallView::dialAndRoute(this, _shell ? _shell->voip : nullptr, _args.phone, _host());
}

void SMSMessengerDialogChatView::_copyNumber() {
    log.d("SMSMessengerDialogChatView:_copyNumber");
    // The cleared form of the full number is copied, not the formatted text in the header.
    copyToClipboard(this, TransformerHelper::clearedPhoneNumber(_args.phone),
                    QStringLiteral("Number copied to clipboard"));
}

void SMSMessengerDialogChatView::resizeEvent(QResizeEvent* event) {
    // The history button is outside the layouts, so it has to follow each resize by hand.
    QWidget::resizeEvent(event);
    _placeHistoryButton();
}

void SMSMessengerDialogChatView::_placeHistoryButton() {
    if (!_history) return;
    // Sits 12 pixels in from the right edge and 12 below the bar: on a page 400 wide with a button
    // 40 wide and a bar 56 high it lands at 348, 68.
    _history->move(width() - _history->width() - 12, _bar->height() + 12);
    // The stack is a sibling filling the same area and could otherwise cover the button.
    _history->raise();
}

}  // namespace softdesk

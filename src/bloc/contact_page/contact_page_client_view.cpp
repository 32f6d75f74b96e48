/*
 * Shows one client on a page with SMS, call and caller-information buttons, a row for each contact
 * entry and, without the project's own CRM, a menu to edit or remove the client. The client held
 * in _args feeds all of it: a change replaces that client and builds the content anew. Changes
 * come by two paths, the book's state and the editor's save callback, and both end in showClient.
 * Actions leave through the tile routes, the call screen or an event to the book.
 */
#include "bloc/contact_page/contact_page_client_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_page/contact_info_row_widget.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/telephony_data_store_repository.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/list_separator.h"
#include "ui/helpers/clipboard_helper.h"
#include "ui/helpers/popup_placement.h"
#include "ui/helpers/uri_helper.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// Lets the translation tools find texts that the code hands over as plain strings. Nothing reads
// the array, hence maybe_unused.
[[maybe_unused]] const char* const kClientPageTexts[] = {
    QT_TRANSLATE_NOOP("softdesk", "Send SMS"),
    QT_TRANSLATE_NOOP("softdesk", "Contact has no number"),
    QT_TRANSLATE_NOOP("softdesk", "Call"),
    QT_TRANSLATE_NOOP("softdesk", "Scout info"),
    QT_TRANSLATE_NOOP("softdesk", "No scout info"),
    QT_TRANSLATE_NOOP("softdesk", "Edit contact"),
    QT_TRANSLATE_NOOP("softdesk", "Remove contact"),
    QT_TRANSLATE_NOOP("softdesk", "Delete contact?"),
    QT_TRANSLATE_NOOP("softdesk", "Yes"),
    QT_TRANSLATE_NOOP("softdesk", "No"),
    QT_TRANSLATE_NOOP("softdesk", "Link copied to clipboard"),
    QT_TRANSLATE_NOOP("softdesk", "Contact copied to clipboard")};

const QColor kInactive = QColor::fromRgba(0xFF979797);

// Renders at 48 by 48 pixels, larger than the 18 of the round buttons, so the icon is scaled down
// and not up. The picture is needed only for the render and is freed on return.
QIcon menuPicture(const QString& name, const QColor& color) {
    const std::unique_ptr<SvgPicture> svg(AppIcons::popupMenuIcon(name, color));
    return QIcon(QPixmap::fromImage(svg->render(QSize(48, 48))));
}

QToolButton* roundButton(const QIcon& icon, const QColor& colour, const QString& tooltip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setFixedSize(42, 42);
    b->setProperty("focusShape", QStringLiteral("round"));
    b->setIcon(icon);
    b->setIconSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tooltip);
    b->setProperty("colour", colour);
    // The radius is half of the fixed side of 42, which turns the square into a circle; change the
    // two together.
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 21px; }")
                         .arg(colour.name()));
    return b;
}

}  // namespace

// Walks up from the widget itself and returns the nearest book. A widget without the property
// yields a null object, on which the cast fails, so the walk goes on to its parent; null means
// that none on the way carries a book.
ContactBookBloc* ContactPageClientView::contactBookOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant held = w->property(kContactBookBlocProperty);
        if (auto* bloc = dynamic_cast<ContactBookBloc*>(held.value<QObject*>())) return bloc;
    }
    return nullptr;
}

// route() passes null for the services and the book when the host has none, so code here must
// check them before use.
ContactPageClientView::ContactPageClientView(ContactPageClientArgs args, QWidget* hostContext, VoIPBloc* voip,
                                             ContactBookBloc* contactBook,
                                             TelephonyDataStoreRepository* telephony, QWidget* parent)
    : QWidget(parent),
      _args(std::move(args)),
      _hostContext(hostContext),
      _voip(voip),
      _book(contactBook),
      _telephony(telephony) {
    setObjectName(QStringLiteral("ContactPageClientView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _build();
    // The book reloads whenever a client is saved (also by an editor the
    // user left before its save ended): the page shows the client it lists.
    if (_book) connect(_book.data(), &BlocBase::stateChanged, this, [this] { _followBook(); });
}

// Finds this page's client in the loaded book by id. States other than a loaded one are passed
// over, and so is a client without an id, which cannot be matched. If the book no longer lists the
// client, the page stays as it is.
void ContactPageClientView::_followBook() {
    const auto* loaded = _book ? std::get_if<ContactBookLoadedState>(&_book->state()) : nullptr;
    if (!loaded || !loaded->contactBook || !_args.client.id) return;
    for (const Client& listed : loaded->contactBook->clientsData.clients) {
        if (listed.id != _args.client.id) continue;
        // An unchanged client must not rebuild the page: each build makes a new scroll area and
        // menu, so the user would lose the place on the page at every state change of the book.
        if (!(listed == _args.client)) showClient(listed);
        return;
    }
}

// The client is copied before the build because _build reads it from _args, and the reference may
// point into the book's own state.
void ContactPageClientView::showClient(const Client& client) {
    log.d("ContactPageClientView:showClient");
    _args.client = client;
    _build();
}

// Builds the whole content from _args.client and can run many times. Each run replaces the page,
// the buttons and the menu, so pointers to them must not be kept across a call to showClient.
void ContactPageClientView::_build() {
    if (_page) {
        // Out of the page's children at once: the look-ups find only the new content.
        _page->hide();
        layout()->removeWidget(_page);
        _page->setParent(nullptr);
        // Deleted later because a signal from a widget of the old page may have led here, and that
        // call still has to return through it.
        _page->deleteLater();
    }
    // The old menu button goes with the old page; null also tells menuItems() that there is no
    // menu when none is made below.
    _menu = nullptr;
    const Client& client = _args.client;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("ContactPageClientContent"));
    content->setAttribute(Qt::WA_StyledBackground, true);
    content->setStyleSheet(QStringLiteral("#ContactPageClientContent { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);
    column->addWidget(
        new ContactAvatarWidget(StrHelper::getInitials(client.fullName), 100, std::nullopt, content), 0,
        Qt::AlignHCenter);
    auto* name = new QLabel(client.fullName, content);
    name->setObjectName(QStringLiteral("contactName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignCenter);
    name->setFont(styles::font("Roboto", styles::getFontSizeExtraLarge()));
    column->addWidget(name);
    // Kept as a member so that organizationsText() can return it without searching for the label.
    _organizations = client.organizations.getNames();
    auto* organizations = new QLabel(_organizations, content);
    organizations->setObjectName(QStringLiteral("contactOrganizations"));
    organizations->setTextFormat(Qt::PlainText);
    organizations->setWordWrap(true);
    organizations->setAlignment(Qt::AlignCenter);
    organizations->setFont(styles::font("Roboto", styles::getFontSizeExtraLarge()));
    column->addWidget(organizations);

    auto* buttons = new QWidget(content);
    // Inside the page's margins beside the vertical scroll bar: a wider row
    // makes the narrowest window scroll sideways.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The 32 is the page's left and right margins of 16 each. In a window 360 wide with a scroll
    // bar of 16 the row gets 360 - 32 - 16 = 312; in one 400 wide, 352 is cut to 320.
    buttons->setFixedWidth(qMin(320, int(styles::displayWidth()) - 32 - scrollBar));
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(20, 8, 20, 8);
    // Missing data greys a button and changes its tooltip but does not disable it. A click then
    // still arrives: onSms and onCall answer with a notice, and onScout returns.
    const bool phone = client.hasPhone();
    const bool scout = client.googleClientId && !client.googleClientId->isEmpty();
    _sms = roundButton(menuPicture(QStringLiteral("send_message"), Qt::white),
                       phone ? QColor::fromRgba(0xFF2F80ED) : kInactive,
                       trKey(phone ? QStringLiteral("Send SMS") : QStringLiteral("Contact has no number")),
                       buttons);
    _sms->setObjectName(QStringLiteral("smsButton"));
    _call =
        roundButton(kitIcon(QStringLiteral("call"), Qt::white, 18), phone ? styles::kGreen : kInactive,
                    trKey(phone ? QStringLiteral("Call") : QStringLiteral("Contact has no number")), buttons);
    _call->setObjectName(QStringLiteral("callButton"));
    _scout =
        roundButton(menuPicture(QStringLiteral("scout_info"), Qt::white),
                    scout ? QColor::fromRgba(0xFF56CCF2) : kInactive,
                    trKey(scout ? QStringLiteral("Scout info") : QStringLiteral("No scout info")), buttons);
    _scout->setObjectName(QStringLiteral("scoutButton"));
    // These connections end with the buttons, so a rebuild leaves no second handler for the same
    // click.
    connect(_sms, &QAbstractButton::clicked, this, [this] { onSms(); });
    connect(_call, &QAbstractButton::clicked, this, [this] { onCall(); });
    connect(_scout, &QAbstractButton::clicked, this, [this] { onScout(); });
    line->addWidget(_sms);
    line->addStretch(1);
    line->addWidget(_call);
    line->addStretch(1);
    line->addWidget(_scout);
    column->addWidget(buttons, 0, Qt::AlignHCenter);

    const int length = styles::getEllipsisContactLength();
    QList<ContactInfoRowWidget*> rows;
    // Makes the row for one entry, whose type picks the icon, the tap and the long press. Rows are
    // only collected here; they get their parent and place further down.
    auto addRow = [&](const ClientContact& c) {
        // Copied because the callbacks keep it: c refers into _args.client, which showClient
        // overwrites.
        const QString value = c.value;
        const QString caption = trKey(c.name).toUpper();
        // There is no default case, so an entry of a type added later would get no row until it
        // has a case here.
        switch (c.type) {
        case ClientContactType::phone:
            // Three forms of one number: the row shows it prettified, a tap dials the stored value
            // and a long press copies the cleared one.
            rows << new ContactInfoRowWidget(
                kitIcon(QStringLiteral("call"), kInactive, 24), caption,
                TransformerHelper::prettyDirectionTransformer(value), length, [this, value] { _dial(value); },
                [this, value] {
                    _copy(TransformerHelper::clearedPhoneNumber(value),
                          QStringLiteral("Number copied to clipboard"));
                });
            break;
        case ClientContactType::email:
            rows << new ContactInfoRowWidget(
                glyphIcon(QStringLiteral("@"), kInactive), caption, value, length,
                [this, value] {
                    // The address is the link's path, encoded: it adds no header.
                    QUrl url;
                    // A question mark in the value comes out as %3F, so it cannot start a query
                    // with further mail fields.
                    url.setScheme(QStringLiteral("mailto"));
                    url.setPath(value);
                    UriHelper::launch(this, url.toString(QUrl::FullyEncoded));
                },
                [this, value] { _copy(value, QStringLiteral("Email copied to clipboard")); });
            break;
        case ClientContactType::messenger:
            rows << new ContactInfoRowWidget(
                menuPicture(QStringLiteral("send_message"), kInactive), caption, value, length,
                [this, value, length] {
                    // The service's text opens only as a web link; anything
                    // else stays text on the page.
                    const QUrl url(value, QUrl::StrictMode);
                    // The strict parse matters: a tolerant one could mend malformed text, and the
                    // check would then judge something other than the value passed to launch.
                    if (!url.isValid() || !UriHelper::isAllowed(url)) {
                        log.w("ContactPageClientView: the messenger value is no web link; not opened");
                        SnackBarAlert::show(this,
                                            trKey("Could not launch ") + StrHelper::ellipsis(length, value));
                        return;
                    }
                    UriHelper::launch(this, value);
                },
                [this, value] { _copy(value, QStringLiteral("Link copied to clipboard")); });
            break;
        case ClientContactType::unknown:
            // With no tap action the row shows the arrow cursor; its text can still be copied by a
            // long press.
            rows << new ContactInfoRowWidget(
                glyphIcon(QStringLiteral("?"), kInactive), caption, value, length, {},
                [this, value] { _copy(value, QStringLiteral("Contact copied to clipboard")); });
            break;
        }
    };
    // The group an entry stands in sets its place on the page, phones first, while its icon and
    // actions follow its own type.
    for (const ClientContact& c : client.contactDirections.phones)
        addRow(c);
    for (const ClientContact& c : client.contactDirections.emails)
        addRow(c);
    for (const ClientContact& c : client.contactDirections.messengers)
        addRow(c);
    for (ContactInfoRowWidget* row : rows) {
        // A divider goes above every row, the first included, which also parts the rows from the
        // round buttons.
        column->addWidget(SectionDivider(content));
        // The rows were made without a parent; from here on the content owns them and they go when
        // the page is rebuilt.
        row->setParent(content);
        column->addWidget(row);
    }
    column->addStretch(1);

    auto* scroll = new ScrollBarWidget(content);
    scroll->viewport()->setAutoFillBackground(true);
    {
        QPalette palette = scroll->viewport()->palette();
        palette.setColor(QPalette::Window, Qt::white);
        scroll->viewport()->setPalette(palette);
    }
    auto* page = new SimplePage(scroll, QStringLiteral("Contact Info"));
    _page = page;
    layout()->addWidget(page);
    // Without the project's own CRM: editing always; removing needs the
    // client's id and the book.
    if (!_args.crmIntegrationExists) {
        _menu = new QToolButton(page);
        _menu->setObjectName(QStringLiteral("clientMenu"));
        _menu->setAutoRaise(true);
        _menu->setCursor(Qt::PointingHandCursor);
        _menu->setIcon(
            kitIcon(QStringLiteral("more_vert"), styles::kText, qRound(styles::getSizeIconSize())));
        _menu->setPopupMode(QToolButton::InstantPopup);
        _menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        // The menu belongs to the button and the button to the page, so a rebuild removes them
        // together.
        auto* menu = new QMenu(_menu);
        QAction* edit =
            menu->addAction(menuPicture(QStringLiteral("edit"), kInactive), trKey("Edit contact"));
        connect(edit, &QAction::triggered, this, [this] { editContact(); });
        // Decided when the page is built; removeContact checks both again, since the book may be
        // gone by the time the item is chosen.
        if (client.id && _book) {
            QAction* remove =
                menu->addAction(menuPicture(QStringLiteral("delete"), kInactive), trKey("Remove contact"));
            connect(remove, &QAction::triggered, this, [this] { removeContact(); });
        }
        keepMenuInWindow(menu);
        _menu->setMenu(menu);
        // The bar is found by its object name and needs a horizontal layout. If either is missing,
        // the button remains a child of the page outside the bar.
        if (auto* bar = page->findChild<QWidget*>(QStringLiteral("SimplePageAppBar"))) {
            if (auto* row = qobject_cast<QHBoxLayout*>(bar->layout())) row->addWidget(_menu);
        }
    }
}

// Does nothing when the host is null or has no navigator. The call engine and the telephony store
// come from the shell around the host, the book from the nearest parent that carries one.
void ContactPageClientView::route(QWidget* hostContext, const ContactPageClientArgs& args) {
    log.d("ContactPageClientView:route");
    Navigator* navigator = hostContext ? Navigator::of(hostContext) : nullptr;
    if (!navigator) return;
    const std::optional<CorePageContext> shell = CallView::contextOf(hostContext);
    navigator->push(
        QStringLiteral("ContactPageClientView"),
        new ContactPageClientView(args, hostContext, shell ? shell->voip : nullptr,
                                  contactBookOf(hostContext), shell ? shell->telephony : nullptr));
}

// Gives the texts as shown, already translated, and an empty list when the page has no menu.
QStringList ContactPageClientView::menuItems() const {
    QStringList out;
    if (!_menu || !_menu->menu()) return out;
    for (QAction* a : _menu->menu()->actions())
        out << a->text();
    return out;
}

QList<ContactInfoRowWidget*> ContactPageClientView::rows() const {
    return findChildren<ContactInfoRowWidget*>();
}

QString ContactPageClientView::organizationsText() const { return _organizations; }

void ContactPageClientView::onSms() {
    log.d("ContactPageClientView:onSms");
    const Client& client = _args.client;
    // Checked before mainContact() is dereferenced below; the button stays clickable without a
    // number, so this case does occur.
    if (!client.hasPhone()) {
        SnackBarAlert::show(this, trKey("Contact has no number"));
        return;
    }
    // The host may be destroyed while this page is open; the page itself then serves as the
    // context. A client without an id for the chat passes an empty one.
    tile_routes::openSmsChat(
        _hostContext ? _hostContext.data() : this,
        SMSMessengerDialogChatArgs{client.mainContact()->value, client.googleClientId.value_or(QString())});
}

void ContactPageClientView::onCall() {
    log.d("ContactPageClientView:onCall");
    if (!_args.client.hasPhone()) {
        SnackBarAlert::show(this, trKey("Contact has no number"));
        return;
    }
    // Takes the same path as a tap on a phone row, but always with the main contact.
    _dial(_args.client.mainContact()->value);
}

void ContactPageClientView::onScout() {
    log.d("ContactPageClientView:onScout");
    const Client& client = _args.client;
    // The grey button already says in its tooltip that there is nothing to show, so the click ends
    // without a notice.
    if (!client.googleClientId || client.googleClientId->isEmpty()) return;
    // A client without a main contact still opens the information, with an empty number.
    const std::optional<ClientContact> main = client.mainContact();
    // The ids make the CRM lookup by id reachable.
    ScoutInfoArgs args{*client.googleClientId, main ? main->value : QString()};
    if (client.id) args.id = QString::number(*client.id);
    args.leadId = client.leadId;
    args.externalId = client.externalId;
    tile_routes::openScoutInfo(_hostContext ? _hostContext.data() : this, args);
}

// Shared by the call button and the phone rows. The number goes on as stored; it is not cleaned
// here.
void ContactPageClientView::_dial(const QString& number) {
    CallView::dialAndRoute(this, _voip, number, _hostContext ? _hostContext.data() : this);
}

void ContactPageClientView::_copy(const QString& text, const QString& messageKey) {
    log.d("ContactPageClientView:_copy");
    copyToClipboard(this, text, messageKey);
}

void ContactPageClientView::editContact() {
    log.d("ContactPageClientView:editContact");
    EditContactPageClientActionArgs args;
    // Empty for a client without an id, which the editor's arguments allow.
    args.contactId = _args.client.id;
    args.crmIntegrationExists = _args.crmIntegrationExists;
    args.isDisabledSave = false;
    // The book shows the saved client: it reads it again after the save.
    args.openerBloc = _book.data();
    // This page shows the saved client as the service returned it.
    QPointer<ContactPageClientView> self(this);
    // The editor can outlive this page, so a late save finds a null guard and does nothing. When
    // the book later lists the same client, the comparison in _followBook spares a second build.
    args.onSaved = [self](const Client& saved) {
        if (self) self->showClient(saved);
    };
    tile_routes::openClientEditor(_hostContext ? _hostContext.data() : this, args);
}

// Asks first and removes only on Yes. The page and the overlay can both go while the question is
// open, so the answers reach them through guarded pointers.
void ContactPageClientView::removeContact() {
    log.d("ContactPageClientView:removeContact");
    if (!_args.client.id || !_book) return;
    auto* dialog = new QWidget();
    dialog->setObjectName(QStringLiteral("deleteContactDialog"));
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    dialog->setStyleSheet(QStringLiteral("#deleteContactDialog { background: white; border-radius: 8px; }"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    auto* title = new QLabel(trKey("Delete contact?"), dialog);
    title->setObjectName(QStringLiteral("deleteContactTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(styles::font("Open Sans", styles::getFontSizeExtraLarge(), 400));
    column->addWidget(title);
    auto* line = new QHBoxLayout();
    // The width set below shares what is left of the window: at 360 wide each button gets (360 -
    // 112) / 2 = 124, and from 432 on it stays at 160.
    line->setSpacing(16);
    // Two buttons side by side fit the narrowest window.
    const double width = qMin(160.0, (styles::displayWidth() - 112) / 2);
    // Taken now, so that Yes removes the client the question was about even if _args.client is
    // replaced while the dialog is open.
    const long long id = *_args.client.id;
    QPointer<ContactPageClientView> self(this);
    auto* yes = new PrimaryButton(
        trKey("Yes"),
        [self, id] {
            if (!self) return;
            // The removal is requested before anything closes, because closing the overlays and
            // popping the pages can end this page, through which the book is reached. A closed
            // book gets no event.
            if (self->_book && !self->_book->isClosed())
                self->_book->add(ContactBookMiniCrmRemoveContactEvent{id});
            if (self->_telephony) self->_telephony->clear();
            for (ModalOverlay* o : ModalOverlay::openOverlays(self))
                o->close();
            // Goes back as far as the navigator allows and not just one page, so that no page
            // opened on the way here goes on showing the removed client.
            if (Navigator* navigator = Navigator::of(self))
                while (navigator->canPop())
                    navigator->pop();
        },
        width, 48, true, styles::getFontSizeExtraLarge(), 400, dialog);
    yes->setObjectName(QStringLiteral("deleteContactYes"));
    // Made without an action because the overlay it has to close does not exist yet; the action is
    // set once the overlay is open.
    auto* no =
        new CancelButton(trKey("No"), {}, width, 48, true, styles::getFontSizeExtraLarge(), 400, dialog);
    no->setObjectName(QStringLiteral("deleteContactNo"));
    line->addWidget(yes);
    line->addStretch(1);
    line->addWidget(no);
    column->addLayout(line);
    ModalOverlay* overlay = ModalOverlay::open(this, dialog, ModalOverlay::Placement::dialog, true);
    QPointer<ModalOverlay> shown = overlay;
    // If the overlay has already gone by another way, the guard is null and No has nothing to
    // close.
    no->setOnPressed([shown] {
        if (shown) shown->close();
    });
}

}  // namespace softdesk

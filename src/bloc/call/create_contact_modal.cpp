/*
 * Builds the sheet that turns a caller's number into a client, either a new one or one picked from
 * the contact book. createContact makes the sheet body and hands it to a ModalOverlay, whose close
 * is tied to the body's done signal. The body has two faces, the action list and the book, and
 * _setSelecting swaps them in place. Choosing to create emits done first and then routes to the
 * client page over the call screen. The opener and the call screen are held as QPointers, which
 * read as null once the widget is destroyed.
 */
#include "bloc/call/create_contact_modal.h"

#include "base/app_logs.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_book/components/contact_book_tab_view.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "bloc/voip/voip_bloc.h"
#include "ui/elements/list_separator.h"
#include "ui/navigation/navigator.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

namespace {

QToolButton* actionRow(const QString& picture, const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setText(text);
    // The picture is laid out at 32 by 32 but rendered at 64 by 64 pixels, twice the icon size, so
    // that it stays sharp on a display with a scale factor of 2.
    b->setIcon(QIcon(QPixmap::fromImage(
        SvgPicture(picture, 32, 32, PictureFit::contain, std::nullopt).render(QSize(64, 64)))));
    b->setIconSize(QSize(32, 32));
    b->setFont(styles::font("Roboto", styles::getFontSizeLarge()));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

CreateContactSheet::CreateContactSheet(QWidget* opener, QWidget* callScreen, bool crmIntegration,
                                       QString number, long long projectId, TelephonyData record,
                                       QWidget* parent)
    : QWidget(parent),
      _opener(opener),
      _callScreen(callScreen),
      _crmIntegration(crmIntegration),
      _number(std::move(number)),
      _projectId(projectId),
      _record(std::move(record)) {
    setObjectName("createContactSheet");
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // selector below matches the object name, so the two strings must stay equal, and child
    // widgets do not inherit the white box or its rounded corners.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        "#createContactSheet { background: white; border-top-left-radius: 10px; "
        "border-top-right-radius: 10px; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout();
    _back = new QToolButton(this);
    _back->setObjectName("createContactBack");
    _back->setAutoRaise(true);
    _back->setIcon(kitIcon("arrow_back", QColor::fromRgba(0xFF1D221D), 24));
    connect(_back, &QToolButton::clicked, this, [this] { _setSelecting(false); });
    header->addWidget(_back);
    _title = new QLabel(this);
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(styles::font("Roboto", styles::getFontSizeLarge(), 600));
    header->addWidget(_title, 1);
    layout->addLayout(header);
    layout->addWidget(SectionDivider(this));

    _actions = new QWidget(this);
    auto* actions = new QVBoxLayout(_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    _create = actionRow("assets/images/popup_menu_icons/add_contact.svg", tr("Create new contact"), _actions);
    connect(_create, &QToolButton::clicked, this, [this] { _onCreate(); });
    actions->addWidget(_create);
    actions->addWidget(SectionDivider(_actions));
    _add = actionRow("assets/images/popup_menu_icons/add_to_contact.svg", tr("Add to existing"), _actions);
    connect(_add, &QToolButton::clicked, this, [this] { _setSelecting(true); });
    actions->addWidget(_add);
    actions->addWidget(SectionDivider(_actions));
    layout->addWidget(_actions);

    // The book is made when the user chooses to pick a client, so that the
    // sheet loads nothing before.
    _book = new QWidget(this);
    _book->setObjectName("createContactBook");
    auto* bookLayout = new QVBoxLayout(_book);
    bookLayout->setContentsMargins(0, 0, 0, 0);
    _book->setFixedHeight(qRound(styles::getModalHeight()));
    layout->addWidget(_book);
    layout->addStretch();
    // Must come after all the widgets are made, as it uses _back, _title, _actions and _book,
    // which have no initial value. It sets the first face: the action list shown, the arrow and
    // the book hidden.
    _setSelecting(false);
}

QString CreateContactSheet::titleText() const { return _title->text(); }

// The size counts every character, not only digits: "10234" has 5 and gives an empty id, while
// "+10234" has 6 and gives the record's client id.
QString CreateContactSheet::visitorId() const { return _number.size() > 5 ? _record.clientId : QString(); }

// The picker is made on the first call with true and kept in _contactBook. Going back only hides
// it, so choosing again shows the same picker instead of making a second one.
void CreateContactSheet::_setSelecting(bool selecting) {
    log.d(QString("CreateContactSheet:_setSelecting ") + (selecting ? "true" : "false"));
    _selecting = selecting;
    _back->setVisible(selecting);
    _title->setText(selecting ? tr("Select contact") : tr("Select action"));
    _actions->setVisible(!selecting);
    if (selecting && !_contactBook) {
        // The picker is hosted by the call screen when there is one, else by the opener. The
        // controllers are looked up the other way round, from the opener first.
        QWidget* host = _callScreen ? _callScreen.data() : _opener.data();
        const std::optional<CorePageContext> page = CallView::contextOf(_opener ? _opener.data() : host);
        ContactBookViewOptions options;
        options.isAddToExistingContact = true;
        options.hostContext = host;
        // The sheet is the parent, so the controller is destroyed with it.
        options.searchController = new SearchTextController(this);
        options.phone = _number;
        options.hostBloc = page ? static_cast<QObject*>(page->voip) : nullptr;
        // The call screen's book: shown as it is, not read again.
        if (auto* view = qobject_cast<CallView*>(_callScreen.data())) options.bloc = view->contactBookBloc();
        // The options are moved from here and must not be read afterwards. A book taken from the
        // call screen still belongs to that screen, so the picker must not outlive it.
        _contactBook = new ContactBookView(std::move(options), page, _book);
        _book->layout()->addWidget(_contactBook);
    }
    _book->setVisible(selecting);
}

void CreateContactSheet::_onCreate() {
    log.d("CreateContactSheet:_onCreate");
    QPointer<QWidget> callScreen = _callScreen;
    emit done();
    // The sheet has already been told to close here. Without a call screen, or a navigator around
    // it, no client page opens.
    if (!callScreen || !Navigator::of(callScreen)) return;
    const ClientContact contact = ClientContact::newWorkPhone(_number);
    CreateContactPageClientActionArgs args;
    args.crmIntegrationExists = _crmIntegration;
    args.isDisabledSave = true;
    const std::optional<CorePageContext> shell = CallView::contextOf(callScreen);
    args.openerBloc = shell ? shell->voip : nullptr;
    args.client = Client::newClientFromTemplate(contact, QString(), visitorId(), _projectId);
    ContactPageClientActionView::route(callScreen, args);
}

// Returns null, with no sheet made, when both widgets are null. Otherwise the sheet opens over the
// call screen, or over the opener if there is none.
ModalOverlay* createContact(QWidget* opener, QWidget* callScreen, bool crmIntegration, const QString& number,
                            long long projectId, const TelephonyData& record) {
    log.d("createContact");
    QWidget* on = callScreen ? callScreen : opener;
    if (!on) return nullptr;
    auto* sheet = new CreateContactSheet(opener, callScreen, crmIntegration, number, projectId, record);
    ModalOverlay* overlay = ModalOverlay::open(on, sheet, ModalOverlay::Placement::sheet, true);
    // The overlay is the receiver, so Qt drops the connection when either object is destroyed.
    QObject::connect(sheet, &CreateContactSheet::done, overlay, &ModalOverlay::close);
    return overlay;
}

}  // namespace softdesk

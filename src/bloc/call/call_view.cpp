/*
 * Shows the active call on a full screen and turns buttons and keys into events for the VoIP
 * controller. The constructor builds the widgets once; after that stateChanged leads to _onState,
 * which reloads the telephony record, fills the labels and panels and lets _rebuildActions replace
 * the bottom row when its key differs. Call buttons add an event and wait for the next state,
 * though mute and hold show the wanted value at once. A close is requested by the state's
 * isCloseCallView flag and carried out later by _closeIfAsked. The static route and dialAndRoute
 * put the screen on the navigator.
 */
#include "bloc/call/call_view.h"

#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/call/create_contact_modal.h"
#include "bloc/call/dialer_modal.h"
#include "bloc/call/edit_contact_modal.h"
#include "bloc/call/new_call_modal.h"
#include "bloc/call/transfer_call_modal.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_book/tile/tile_call_rules.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_call_bars_view.h"
#include "bloc/core/view/core_page.h"
#include "bloc/power_dialer/power_dialer_bloc.h"
#include "bloc/power_dialer/power_dialer_view.h"
#include "bloc/scout_info/scout_info_view.h"
#include "bloc/scout_info_crm/scout_info_crm_view.h"
#include "bloc/scout_info_qvd/scout_info_qvd_view.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/telephony_data_store_repository.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "ui/elements/elided_label.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/gradients.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// The values are in AARRGGBB order, so the first byte is the opacity: E5 is 229 of 255, about 90
// percent, and 66 is 102 of 255, or 40 percent, which lets the screen's colour show through the
// card.
const QColor kDeclinedCard = QColor::fromRgba(0xE5EB5757);
const QColor kCard = QColor::fromRgba(0x66000000);
const QColor kDarkIcon = QColor::fromRgba(0xFF1D221D);
const QColor kRedIcon = QColor::fromRgba(0xFFB3261E);

// The plain text format shows organisation names and server numbers literally, even if they
// contain tags. The colour is changed on a copy of the palette, which has to be set back to take
// effect.
QLabel* whiteLabel(double px, int weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(styles::font("Roboto", px, weight));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    return label;
}

// The two stages before a call is talked in. The card icon, the action row and the Enter key share
// this test, so Enter can't answer in a stage where the row has no pick-up button.
bool settingUp(ExtendedCallStatuses s) {
    return s == ExtendedCallStatuses::init || s == ExtendedCallStatuses::connecting;
}

// Used to compare numbers, to measure them against the six-digit limit of the panels and to fill
// the clipboard, so that the same number written in two ways counts as one.
QString digitsOf(const QString& number) { return TransformerHelper::clearedPhoneNumber(number); }

// The pointer is taken by value, so it moves into the coroutine's frame and is destroyed only when
// the coroutine ends, after the co_await. With a reference, the destructor of CallView would free
// the controller while its close is still running.
QCoro::Task<> closeCallViewBook(std::unique_ptr<ContactBookBloc> bloc) {
    // The controller lives until its close has run.
    QCoro::Task<> closing = bloc->close();
    co_await std::move(closing);
}

// The white back arrow of the top bar, 40 x 60.
QToolButton* backArrow(const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(kitIcon("arrow_back", Qt::white, 24));
    b->setIconSize({24, 24});
    b->setFixedSize(40, 60);
    b->setCursor(Qt::PointingHandCursor);
    // A white arrow on the screen's colour: no button panel behind it.
    b->setStyleSheet("QToolButton { border: none; background: transparent; }");
    return b;
}

// The disc behind a pending toggle; a button from actionIcon has a transparent one.
const QColor kPendingFill = QColor::fromRgba(0xFFE0E0E0);

// A small round icon button of the action row.
PhoneButton* actionIcon(const QString& icon, const QColor& colour, const QString& tooltip,
                        std::function<void()> onPressed) {
    auto* b = new PhoneButton(std::move(onPressed), icon, colour, Qt::transparent, 24, 4, 32, 32);
    b->setToolTip(tooltip);
    return b;
}

// Mute or hold: while pending, pressed (grey disc), dimmed and inert.
PhoneButton* mediaToggle(const QString& icon, QColor colour, const QString& tooltip, bool pending,
                         std::function<void()> onPressed) {
    if (!pending) return actionIcon(icon, colour, tooltip, std::move(onPressed));
    colour.setAlphaF(0.45);
    // The sizes match those in actionIcon, so the row doesn't shift when a toggle becomes pending.
    // The handler is left empty and the button is disabled below, so a second press can't send the
    // event again.
    auto* b = new PhoneButton({}, icon, colour, kPendingFill, 24, 4, 32, 32);
    b->setToolTip(tooltip);
    b->setEnabled(false);
    // isActionPending reads this property back.
    b->setProperty("pending", true);
    return b;
}

}  // namespace

// ---- SmsNumber

SmsNumber::SmsNumber(std::function<void()> onPressed, QColor backgroundColor, double padding, double width,
                     double height, QWidget* parent)
    : QAbstractButton(parent), _background(backgroundColor), _padding(padding), _w(width), _h(height) {
    setCursor(Qt::PointingHandCursor);
    setProperty("focusShape", QStringLiteral("round"));
    setFixedSize(sizeHint());
    // An empty function is accepted; the press then does nothing.
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
}

void SmsNumber::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_background);
    p.drawEllipse(rect());
    QSvgRenderer svg(assetResource("assets/images/smsIcon.svg"));
    // The icon fills the disc less the padding on both sides, but never more than 35 px. The
    // action row's 32 px button without padding gives min(35, 32) = 32 and an offset of 0; a 50 px
    // button with a padding of 4 would give min(35, 42) = 35 and an offset of 7.5.
    const double side = std::min(35.0, double(width()) - 2 * _padding);
    svg.render(&p, QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

// ---- CallView

CallView::CallView(CorePageContext context, QWidget* opener, std::optional<QString> number, QWidget* parent)
    : QWidget(parent), _context(context), _opener(opener), _number(std::move(number)) {
    setObjectName("CallView");
    // A click on an empty part of the screen brings the keyboard back for Enter and the tones,
    // while Tab moves between the buttons and skips the screen itself.
    setFocusPolicy(Qt::ClickFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _topBar = new QWidget(this);
    auto* top = new QHBoxLayout(_topBar);
    top->setContentsMargins(0, 0, 0, 0);
    _back = backArrow("callViewBack", _topBar);
    connect(_back, &QToolButton::clicked, this, [this] { _back_(); });
    top->addWidget(_back);
    top->addStretch();
    root->addWidget(_topBar);

    // The power dialer's header takes the top bar's place during a call
    // while the employee dials a campaign.
    _powerDialerHeader = new QWidget(this);
    _powerDialerHeader->setObjectName("callViewPowerDialerHeader");
    _powerDialerHeader->setAttribute(Qt::WA_StyledBackground, true);
    _powerDialerHeader->setStyleSheet("#callViewPowerDialerHeader { background: rgba(0, 0, 0, 64); }");
    _powerDialerHeader->setFixedHeight(PowerDialerView::kHeight);
    auto* header = new QHBoxLayout(_powerDialerHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    _powerDialerBack = backArrow("callViewPowerDialerBack", _powerDialerHeader);
    connect(_powerDialerBack, &QToolButton::clicked, this, [this] { _backFromPowerDialer(); });
    header->addWidget(_powerDialerBack);
    auto* divider = new QWidget(_powerDialerHeader);
    // The back arrow is 40 px wide, so the arrow and the divider together take
    // kPowerDialerHeaderLead. A change of the arrow's width in backArrow has to be repeated here.
    divider->setFixedWidth(kPowerDialerHeaderLead - 40);
    auto* dividerLayout = new QHBoxLayout(divider);
    dividerLayout->setContentsMargins(5, 14, 6, 14);
    auto* line = new QWidget(divider);
    line->setObjectName("callViewPowerDialerDivider");
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setFixedWidth(1);
    line->setStyleSheet("#callViewPowerDialerDivider { background: rgba(255, 255, 255, 128); }");
    dividerLayout->addWidget(line);
    header->addWidget(divider);
    _powerDialerBar = new PowerDialerView(_context, true, _powerDialerHeader);
    header->addWidget(_powerDialerBar, 1);
    // Hidden until _updatePowerDialerHeader finds a call that belongs under it, and then hides the
    // top bar in exchange.
    _powerDialerHeader->hide();
    root->addWidget(_powerDialerHeader);

    _strip = new CoreWaitingCallListCallBarView(_context, this);
    // The screen itself already shows the active call, so the strip starts without the call bar;
    // _onState later hands it the flag kept by _onScroll.
    _strip->setShowCallBar(false);
    root->addWidget(_strip);

    _scroll = new QScrollArea(this);
    // The body takes the viewport's width. This is needed because the horizontal scroll bar is
    // switched off below, and a wider body would have parts that can't be reached.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The screen colour shows through the page body.
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet("QScrollArea { background: transparent; }");
    _scroll->viewport()->setAutoFillBackground(false);
    auto* bodyWidget = new QWidget();
    bodyWidget->setObjectName("callViewBody");
    bodyWidget->setAttribute(Qt::WA_StyledBackground, true);
    bodyWidget->setStyleSheet("#callViewBody { background: transparent; }");
    auto* body = new QVBoxLayout(bodyWidget);
    body->setContentsMargins(0, 10, 0, 10);
    body->setSpacing(12);
    auto* column = new QWidget(bodyWidget);
    // The limit keeps the call's column narrow and centred in a wide window, while the white panel
    // below it uses the full width.
    column->setMaximumWidth(qRound(styles::getDialerWidth()));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);

    // Client information.
    auto* nameRow = new QHBoxLayout();
    nameRow->addStretch();
    _name = new ElidedLabel({}, column);
    _name->setTextFormat(Qt::PlainText);
    _name->setFont(styles::font("Roboto", 18));
    // Between the row's two stretches the label takes its text's width and
    // is cut only when the column is narrower; ignoring its size hint there
    // would leave it no width at all, an empty line.
    _name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    {
        QPalette p = _name->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        _name->setPalette(p);
    }
    nameRow->addWidget(_name);
    _copy = new QToolButton(column);
    _copy->setObjectName("callViewCopy");
    _copy->setAutoRaise(true);
    // Drawn at 32 px for an icon shown at 16 px, so that it stays sharp on a display with a scale
    // of 2.
    _copy->setIcon(QIcon(QPixmap::fromImage(
        SvgPicture("assets/images/popup_menu_icons/copy.svg", 16, 16, PictureFit::contain, Qt::white)
            .render(QSize(32, 32)))));
    _copy->setIconSize(QSize(16, 16));
    connect(_copy, &QToolButton::clicked, this, [this] { _copyNumber(); });
    nameRow->addWidget(_copy);
    nameRow->addStretch();
    col->addLayout(nameRow);
    _organisations = whiteLabel(14, 300, column);
    col->addWidget(_organisations);
    _status = whiteLabel(16, 400, column);
    col->addWidget(_status);
    _timer = whiteLabel(styles::getFontSizeMedium(), 400, column);
    col->addWidget(_timer);

    // Caller card.
    _card = new QWidget(column);
    _card->setObjectName("callViewCard");
    _card->setAttribute(Qt::WA_StyledBackground, true);
    auto* cardRow = new QHBoxLayout(_card);
    cardRow->setContentsMargins(12, 10, 12, 10);
    auto* lines = new QVBoxLayout();
    _hostLine = whiteLabel(styles::getFontSizeLarge(), 400, _card);
    _hostLine->setWordWrap(true);
    // Caps the wrapped text at two lines: with a line spacing of 20 px the limit is 42 px, and a
    // third line would be cut off instead of pushing the card's other lines down.
    _hostLine->setMaximumHeight(_hostLine->fontMetrics().lineSpacing() * 2 + 2);
    _fromLine = whiteLabel(styles::getFontSizeLarge(), 400, _card);
    _toLine = whiteLabel(styles::getFontSizeLarge(), 400, _card);
    lines->addWidget(_hostLine);
    lines->addWidget(_fromLine);
    lines->addWidget(_toLine);
    cardRow->addStretch();
    cardRow->addLayout(lines);
    cardRow->addStretch();
    _cardIcon = new QLabel(_card);
    cardRow->addWidget(_cardIcon);
    cardRow->addStretch();
    col->addSpacing(8);
    col->addWidget(_card);

    // Call controls.
    _controls = new QWidget(column);
    auto* controls = new QHBoxLayout(_controls);
    controls->setContentsMargins(0, 12, 0, 0);
    // Sets a button above its caption and adds the pair to the row. Capturing by reference is fine
    // because the lambda is only called inside this constructor.
    auto labelled = [&](PhoneButton* button, QLabel* label) {
        auto* cell = new QVBoxLayout();
        cell->addWidget(button, 0, Qt::AlignHCenter);
        cell->addWidget(label, 0, Qt::AlignHCenter);
        controls->addLayout(cell);
    };
    _createContact = new CreateContactButton([this] { _onCreateContact(); }, _controls);
    _createContactLabel = whiteLabel(styles::getFontSizeSmall(), 400, _controls);
    labelled(_createContact, _createContactLabel);
    // The opener is looked at on each press, not once here, because it may have been destroyed
    // while this screen was open; the screen then stands in for it.
    _newCall = new NewCallButton([this] { _keepSheet(newCallModal(_opener ? _opener.data() : this, this)); },
                                 _controls);
    auto* newCallLabel = whiteLabel(styles::getFontSizeSmall(), 400, _controls);
    newCallLabel->setText(tr("New \ncall"));
    labelled(_newCall, newCallLabel);
    // The active call's id is read at the press too, since another call may have become the active
    // one after this button was built.
    _dialpad = new DialpadButton(
        [this] { _keepSheet(dialerModal(this, _opener ? _opener.data() : this, _activeId())); }, 58,
        _controls);
    auto* dialLabel = whiteLabel(styles::getFontSizeSmall(), 400, _controls);
    dialLabel->setText(tr("Dialer call"));
    labelled(_dialpad, dialLabel);
    col->addWidget(_controls);

    body->addWidget(column, 0, Qt::AlignHCenter);

    // Caller information: the title, the CRM panel's slot and the site sessions.
    auto* scout = new QWidget(bodyWidget);
    scout->setObjectName("callViewScout");
    scout->setAttribute(Qt::WA_StyledBackground, true);
    scout->setStyleSheet(
        "#callViewScout { background: white; border-top-left-radius: 20px; "
        "border-top-right-radius: 20px; }");
    scout->setMinimumHeight(300);
    auto* scoutLayout = new QVBoxLayout(scout);
    scoutLayout->setContentsMargins(16, 16, 16, 16);
    auto* scoutTitle = new QLabel(tr("Scout"), scout);
    scoutTitle->setTextFormat(Qt::PlainText);
    scoutTitle->setFont(styles::font("Roboto", 18, 600));
    scoutLayout->addWidget(scoutTitle);
    // Left empty here; _updateCrmPanel puts the CRM panel into it and takes it out again as calls
    // change.
    _crmSlot = new QWidget(scout);
    _crmSlot->setObjectName("callViewCrmSlot");
    scoutLayout->addWidget(_crmSlot);
    // Without scoutInfo the site panel is never made, and _updateSitePanel then returns at once.
    // The client id is not known at this point and is set by the _onState call further down.
    if (_context.scoutInfo) {
        const ScoutInfoRepositories repositories = ScoutInfoView::repositoriesOf(_context);
        _sitePanel = new ScoutInfoQVDView(repositories.scoutInfo, repositories.settings, repositories.events,
                                          QString(), scout);
        scoutLayout->addWidget(_sitePanel);
    }
    scoutLayout->addStretch();
    body->addWidget(scout);
    _scroll->setWidget(bodyWidget);
    root->addWidget(_scroll, 1);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { _onScroll(v); });

    _actions = new QWidget(this);
    _actions->setObjectName("callViewActions");
    _actionsLayout = new QHBoxLayout(_actions);
    _actionsLayout->setContentsMargins(8, 8, 8, 8);
    // At least a row; the big hang-up button may need more.
    _actions->setMinimumHeight(60);
    root->addWidget(_actions);

    // One timer serves both toggles: a new press starts it again, and when it runs out both wanted
    // values are dropped. The rebuild then sees a different key and makes active buttons from the
    // call's real state.
    _pendingTimer.setSingleShot(true);
    connect(&_pendingTimer, &QTimer::timeout, this, [this] {
        _pendingMute.reset();
        _pendingHold.reset();
        if (_context.voip) _rebuildActions(_context.voip->state());
    });
    // The controllers are optional. Without the VoIP one the screen works on an empty state, as if
    // there were no call.
    if (_context.voip) connect(_context.voip, &BlocBase::stateChanged, this, [this] { _onState(); });
    if (_context.core) connect(_context.core, &BlocBase::stateChanged, this, [this] { _onCoreState(); });
    if (_context.powerDialer)
        connect(_context.powerDialer, &BlocBase::stateChanged, this, [this] { _updatePowerDialerHeader(); });
    // stateChanged reports only later changes, so the current state is read once here. The call
    // has to stay below the building code, because _onState uses the strip, the labels, the card
    // and the action row without checking for null.
    _onState();
    _onCoreState();
    // The opener's number serves the first frame only.
    QTimer::singleShot(0, this, [this] { _number.reset(); });
}

CallView::~CallView() {
    // The signals are cut before the sheets are closed, so that a state published meanwhile can't
    // run _onState on a screen that is half destroyed.
    if (_context.voip) _context.voip->disconnect(this);
    if (_context.core) _context.core->disconnect(this);
    // The screen closes by itself 3 s after the last call: its sheets go
    // with it rather than act through a screen that is gone.
    for (const QPointer<ModalOverlay>& sheet : std::as_const(_sheets))
        if (sheet) sheet->close();
    // A book exists only if contactBookBloc was called. Its close may go on after this destructor
    // has returned, so ownership moves into the task.
    if (_contactBook)
        startTask(closeCallViewBook(std::move(_contactBook)), QStringLiteral("CallView:dispose"));
}

// Made at the first need and kept until the screen goes, so a second transfer uses the same book
// and the load event is added only once. The result is null while the user or the contact book of
// the context is missing, and the transfer sheet is then given that null.
ContactBookBloc* CallView::contactBookBloc() {
    if (!_contactBook && _context.user && _context.contactBook) {
        log.d("CallView:contactBookBloc");
        _contactBook = std::make_unique<ContactBookBloc>(_context.user, _context.contactBook);
        _contactBook->add(ContactBookLoadEvent{});
    }
    return _contactBook.get();
}

// Registers a sheet that the destructor has to close. The list holds weak pointers, so a sheet
// destroyed earlier has turned null; such entries are removed before the new one is added, which
// keeps the list from growing. A null sheet is ignored.
void CallView::_keepSheet(ModalOverlay* sheet) {
    if (!sheet) return;
    _sheets.removeAll(nullptr);
    _sheets << sheet;
}

// Finds the controllers nearest to a widget. The widget and its parents are tried first, for a
// CallView or a CorePage; then the navigator's history is searched for its first CorePage, which
// serves openers on other pages. The result is nullopt if neither way finds one.
std::optional<CorePageContext> CallView::contextOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<CallView*>(w)) return view->context();
        if (auto* page = qobject_cast<CorePage*>(w)) return page->context();
    }
    if (Navigator* navigator = Navigator::of(widget)) {
        for (const Route& r : navigator->history())
            if (auto* page = qobject_cast<CorePage*>(r.page.data())) return page->context();
    }
    return std::nullopt;
}

// Builds a call screen from the opener's context and pushes it, with the number also stored as the
// route's argument. It does nothing when the opener has no navigator. When contextOf finds no
// context the screen gets a default one.
void CallView::route(QWidget* opener, const std::optional<QString>& number) {
    log.d("CallView:route");
    Navigator* navigator = Navigator::of(opener);
    if (!navigator) return;
    // A call screen on top already shows the active call: a second one
    // would stay behind on the ended call.
    if (qobject_cast<CallView*>(navigator->currentPage())) return;
    const CorePageContext context = contextOf(opener).value_or(CorePageContext{});
    navigator->push(QStringLiteral("CallView"), new CallView(context, opener, number),
                    number ? QVariant(*number) : QVariant());
}

// True means that the call was asked for, not that it was connected. A missing or closed
// controller gives false without a message, while a refusal by canDial shows an alert on alertHost
// first.
bool CallView::dialAndRoute(QWidget* alertHost, VoIPBloc* voip, const QString& number, QWidget* opener) {
    log.d("CallView:dialAndRoute");
    if (!voip || voip->isClosed()) return false;
    if (!tile_call_rules::canDial(voip->state())) {
        SnackBarAlert::show(alertHost, trKey(QStringLiteral("You have reached maximum active calls")));
        return false;
    }
    // The event is added before the screen is pushed. The number travels with the route as well,
    // because the screen is built right away and the lookup should start with the number that was
    // dialled.
    voip->add(CallTheNumberVoipEvent{number, QString(), ExtendedCallTypes::outgoing});
    route(opener, number);
    return true;
}

// An empty result means that there is no active call. Button handlers test for it at the press,
// since the call may have ended after the button was built.
QString CallView::_activeId() const {
    if (!_context.voip) return {};
    const CallPtr& call = _context.voip->state().activeCall;
    return call ? call->id : QString();
}

// Brings the whole screen in line with the current state. It runs from the constructor, on
// stateChanged and on a language change, so each step must give the same result when repeated; the
// costly ones, the CRM panel and the action row, keep what they have if it still fits.
void CallView::_onState() {
    // Stands in when there is no controller. It is declared before the state reference, which may
    // be bound to it.
    const VoIPState empty;
    const VoIPState& state = _context.voip ? _context.voip->state() : empty;
    const CallPtr& call = state.activeCall;
    // Loaded before anything else because the organisations, the card's lines, the contact caption
    // and the site panel read it. Without a call it becomes an empty record, so nothing of the
    // previous caller stays on the screen.
    _record =
        (call && _context.telephony) ? _context.telephony->getTelephonyData(call->number) : TelephonyData{};

    // Only stored here: paintEvent fills the screen with it, and the update() near the end of this
    // method makes the change visible.
    _colour = styles::getScreenBgColor(call ? extendedStatusName(call->extendedStatus) : QString());
    _topBar->setAutoFillBackground(false);

    // A scrolled page shows the active-call bar; never for an ended call.
    _strip->setShowCallBar(_showCallBar);
    _strip->setFixedHeight(qRound(_strip->getCallWaitingCallListCallBarViewHeight(state)));

    _name->setFullText(call ? call->getName(_record.name) : QString());
    _copy->setVisible(call != nullptr);
    const QString organisations = _record.organizations.value_or(QString());
    _organisations->setVisible(!organisations.isEmpty());
    if (!organisations.isEmpty()) {
        // The label gets the shortened text, and the tooltip set below holds the full list.
        _organisations->setText(
            StrHelper::ellipsis(30, call ? call->getOrganizations(organisations) : organisations));
        setPlainToolTip(_organisations, organisations);
    }
    QString status = call ? getExtendedStatusText(call.get()) : QString();
    // A held call whose transfer was refused stays "On hold" and says why
    // below it.
    if (call && call->extendedStatus == ExtendedCallStatuses::progress && call->isHold() &&
        !call->transferRefusal.isEmpty())
        status += QLatin1Char('\n') + getTransferRefusalText(call.get());
    _status->setText(status);
    _timer->setText(call ? getDurationText(call.get()) : QString());

    const bool declined = call && call->extendedStatus == ExtendedCallStatuses::declined;
    _cardColour = declined ? kDeclinedCard : kCard;
    // HexArgb writes the opacity as well, giving #66000000 for the normal card. The default form
    // of name() leaves it out, and the card would become solid black.
    _card->setStyleSheet(QString("#callViewCard { background: %1; border-radius: 12px; }")
                             .arg(_cardColour.name(QColor::HexArgb)));
    // The card names the far end, not the account's own project.
    const QString farEnd = call ? TransformerHelper::prettyDirectionTransformer(call->number) : QString();
    // Without a printable number the line is the direction word alone; otherwise it reads like
    // "To: " followed by the number.
    _hostLine->setText(farEnd.isEmpty() ? directionLabel() : directionLabel() + ": " + farEnd);
    // The server's caller and called numbers, each once: not again when it
    // is the far end's number already on the first line.
    const auto extraLine = [&](QLabel* line, const QString& number) {
        // A server number needs at least six characters: 12345 stays hidden, 123456 is shown. Both
        // sides are compared in cleared form, so a different notation of the far end's number is
        // still recognised as the same one.
        line->setVisible(number.size() > 5 && !(call && digitsOf(number) == digitsOf(call->number)));
        line->setText(TransformerHelper::prettyDirectionTransformer(number));
    };
    extraLine(_fromLine, _record.from);
    extraLine(_toLine, _record.to);
    // The same condition as for the action row in _rebuildActions, so the forwarding icon goes
    // with a row of buttons and the hang-up icon with a hidden one.
    const bool live =
        call && (settingUp(call->extendedStatus) || call->extendedStatus == ExtendedCallStatuses::progress);
    _cardIcon->setVisible(call != nullptr);
    _cardIcon->setPixmap(kitIcon(live ? "phone_forwarded" : "call_end", Qt::white, 24).pixmap(24, 24));

    // A call of the spy type gets no contact, new-call and dial-pad buttons.
    _controls->setVisible(call && call->isNotSpyType());
    _createContactLabel->setText(createContactText());
    // The limit of six digits is repeated in _updateCrmPanel, which removes the panel below it.
    // The two have to change together, or the slot would be shown empty or a panel kept in a
    // hidden slot.
    _crmSlot->setVisible(call && digitsOf(call->number).size() >= 6);
    _updateCrmPanel();
    _updateSitePanel();

    _rebuildActions(state);
    // Messages ("Number copied to clipboard", ...) never cover the call's
    // controls: they sit above the action row (once the screen is in a window).
    if (window() != this) SnackBarHost::keepClear(_actions);
    _updatePowerDialerHeader();
    update();
    // Put off to the next turn of the event loop, because closing removes this screen and _onState
    // may be running inside the controller's signal or in the constructor. With this object as the
    // context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { _closeIfAsked(); });
}

void CallView::_updateCrmPanel() {
    const CallPtr call = _context.voip ? _context.voip->state().activeCall : nullptr;
    // No field remembers the panel: the slot's direct child of this type tells whether there is
    // one. Looking only at direct children keeps a widget nested deeper from being taken for it.
    auto* panel = _crmSlot->findChild<ScoutInfoCRMView*>(QString(), Qt::FindDirectChildrenOnly);
    // Without the lookup's repository (a test of the screen alone) there is no panel.
    if (!call || digitsOf(call->number).size() < 6 || !_context.scoutInfo) {
        // No call, or a short number: no panel.
        delete panel;
        return;
    }
    // During the constructor's pass the opener's number wins. The zero timer set there then clears
    // it, and passes after that use the digits of the active call, so a switch to another call
    // also changes the lookup.
    const QString number = _number ? *_number : digitsOf(call->number);
    if (panel) {
        panel->setNumber(number, call->crmCallData);
        return;
    }
    auto* layout = qobject_cast<QVBoxLayout*>(_crmSlot->layout());
    // The layout is made with the first panel and used again for later ones, since a widget that
    // has a layout doesn't accept a second.
    if (!layout) {
        layout = new QVBoxLayout(_crmSlot);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    panel = new ScoutInfoCRMView(ScoutInfoView::repositoriesOf(_context), number, std::nullopt, std::nullopt,
                                 std::nullopt, call->crmCallData, _crmSlot);
    layout->addWidget(panel);
}

void CallView::_updateSitePanel() {
    if (!_sitePanel) return;
    const CallPtr call = _context.voip ? _context.voip->state().activeCall : nullptr;
    // A short number (an extension) has no web visitor behind it.
    QString clientId;
    // The call's own client id wins; a missing or empty one falls back to the id in the telephony
    // record. The optional is dereferenced only after value_or has shown that it holds some text.
    if (call && digitsOf(call->number).size() >= 6)
        clientId = call->clientId.value_or(QString()).isEmpty() ? _record.clientId : *call->clientId;
    // Passed on even when empty, so the id of an earlier call isn't left in the panel.
    _sitePanel->setClientId(clientId);
}

// The application's controller matters here only for closing. _closeIfAsked gives up while
// closeWindows is set, and no new VoIP state has to follow when that flag is withdrawn, so the
// test is repeated from this side.
void CallView::_onCoreState() {
    if (!_context.core) return;
    // A withdrawn close of the application lets a pending close go ahead.
    QTimer::singleShot(0, this, [this] { _closeIfAsked(); });
}

// Closes only if a close is requested, the application isn't closing its windows and no call is
// left. A failed test changes nothing, so the request stays in the state and the next pass tries
// again.
void CallView::_closeIfAsked() {
    if (_closing || !_context.voip || !_context.voip->state().isCloseCallView) return;
    if (_context.core && _context.core->state().closeWindows) return;
    // A call that came in the meantime keeps the screen.
    if (!_context.voip->state().calls->isEmpty()) return;
    log.d("CallView:_closeIfAsked");
    // Set before any route is removed, here and on the other screens below, so that checks already
    // queued for them return at the first line.
    _closing = true;
    // Every call screen goes once no call is left, not only the one on top:
    // calls placed one after another (links, several calls at once) may
    // have stacked screens, and one reset of the request must not strand
    // the others on an ended call.
    if (Navigator* navigator = Navigator::of(this)) {
        // The screens are collected first because removing a route changes the history that is
        // being walked. The weak pointers turn null if one screen is destroyed while another is
        // removed.
        QList<QPointer<CallView>> screens;
        for (const Route& r : navigator->history())
            if (auto* screen = qobject_cast<CallView*>(r.page.data())) screens << screen;
        for (const QPointer<CallView>& screen : screens) {
            if (!screen) continue;
            screen->_closing = true;
            navigator->removeRoute(screen);
        }
    }
    _context.voip->add(CloseCallViewVoIPEvent{false});
}

void CallView::_onScroll(int offset) {
    const CallPtr call = _context.voip ? _context.voip->state().activeCall : nullptr;
    if (!call) return;
    // Between the two offsets the flag keeps its value, so a small movement around one of them
    // doesn't make the bar come and go. An ended call can't switch the bar on, but scrolling back
    // still switches it off. Only the flag changes here; _onState hands it to the strip.
    if (offset > kShowBarOffset && call->extendedStatus != ExtendedCallStatuses::ended)
        _showCallBar = true;
    else if (offset < kHideBarOffset)
        _showCallBar = false;
}

QString CallView::directionLabel() const {
    // The far end called us, or we called it.
    const CallPtr call = _context.voip ? _context.voip->state().activeCall : nullptr;
    // An outgoing call gives "To"; an incoming one, and also the absence of a call, give "From".
    return call && !call->isIncomingType() ? tr("To") : tr("From");
}

QString CallView::createContactText() const {
    // A CRM id in the record means that the contact exists. _onCreateContact chooses between
    // editing and creating by the same test, so the caption and the action agree.
    return _record.crmId ? tr("Edit \ncontact") : tr("Create \ncontact");
}

// Replaces the row of buttons only when something it depends on has changed. Rebuilding on each
// published state would destroy a button between press and release, and the click would be lost.
void CallView::_rebuildActions(const VoIPState& state) {
    const CallPtr& call = state.activeCall;
    // Comes before the key is built, because the pending values are part of the key.
    _settlePending(call);
    QString key;
    if (call) {
        // A pending value is written as 1, 0 or a dash. For a talked call that is neither muted
        // nor held, pressing Mute changes the end of the key from "--" to "1-", and the agent's
        // report changes it to "m--". If no report comes, the timeout brings back "--". Each of
        // these steps differs from the one before and so rebuilds the row.
        const auto pending = [](const std::optional<bool>& v) { return v ? (*v ? "1" : "0") : "-"; };
        key = extendedStatusName(call->extendedStatus) + extendedTypeName(call->extendedType) +
              QString::number(int(call->callState)) + (call->isAnswering ? "a" : "") +
              (call->isMuted ? "m" : "") + (call->isHold() ? "h" : "") + pending(_pendingMute) +
              pending(_pendingHold);
    }
    if (key == _actionsKey) return;
    _actionsKey = key;
    // A rebuilt row would take the keyboard away with the pressed button:
    // the screen keeps it, so Tab and the screen's keys go on working.
    if (_actions->isAncestorOf(window()->focusWidget())) setFocus(Qt::OtherFocusReason);
    while (QLayoutItem* item = _actionsLayout->takeAt(0)) {
        // The deletion is put off because this often runs inside the click handler of one of these
        // buttons, by way of _setPending, and the button has to live until the handler returns.
        // Stretches have no widget and go with their layout item.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // In other stages, such as declined or ended, the old buttons are already gone and the empty
    // row is hidden.
    const bool shown =
        call && (settingUp(call->extendedStatus) || call->extendedStatus == ExtendedCallStatuses::progress);
    _actions->setVisible(shown);
    if (!shown) return;
    auto add = [&](QWidget* w) { _actionsLayout->addWidget(w, 0, Qt::AlignCenter); };
    if (call->extendedStatus == ExtendedCallStatuses::progress) {
        // A call of the spy type gets only the hang-up button and the microphone: SMS, transfer
        // and hold are left out.
        const bool spy = !call->isNotSpyType();
        if (!spy) {
            // A number without digits has nothing to send an SMS to.
            if (!TransformerHelper::clearedPhoneNumber(call->number).isEmpty()) {
                auto* sms = new SmsNumber([this] { _sendSms(); }, Qt::white, 0, 32, 32);
                sms->setToolTip(tr("Send SMS"));
                add(sms);
            }
            add(actionIcon("phone_forwarded", kDarkIcon, tr("Transfer call"), [this] {
                QWidget* opener = _opener ? _opener.data() : this;
                _keepSheet(transferCallModal(opener, opener, contactBookBloc()));
            }));
        }
        auto* hangUp = new PutDownPhoneBig([this] { _hangUpTalking(); });
        hangUp->setToolTip(tr("Hangup call"));
        add(hangUp);
        // The microphone's own state, not the last report (a hold report may
        // follow a mute). A pressed button shows the state asked for, dimmed
        // and inert, until the agent reports it.
        const bool mutePending = _pendingMute.has_value();
        // While a request is pending, the wanted value decides the icon. After a press on Mute the
        // row at once shows the red Unmute icon, dimmed, although the call itself still reports an
        // open microphone.
        const bool muted = mutePending ? *_pendingMute : call->isMuted;
        if (muted) {
            add(mediaToggle("mic_off", kRedIcon, tr("Unmute"), mutePending, [this] {
                const QString id = _activeId();
                if (id.isEmpty()) return;
                _setPending(_pendingMute, false);
                _context.voip->add(UnmuteCallControlVoipEvent{id, false});
            }));
        } else {
            // Only the microphone: a held call stays held.
            add(mediaToggle("mic", kDarkIcon, tr("Mute"), mutePending, [this] {
                const QString id = _activeId();
                if (id.isEmpty()) return;
                _setPending(_pendingMute, true);
                _context.voip->add(MuteCallControlVoipEvent{id, false});
            }));
        }
        if (!spy) {
            const bool holdPending = _pendingHold.has_value();
            // The same rule as for the microphone: the wanted value counts while it is pending,
            // the call's own state otherwise.
            if (holdPending ? *_pendingHold : call->isHold()) {
                add(mediaToggle("play", kRedIcon, tr("Play"), holdPending, [this] {
                    const QString id = _activeId();
                    if (id.isEmpty()) return;
                    _setPending(_pendingHold, false);
                    _context.voip->add(UnholdCallControlVoipEvent{id});
                }));
            } else {
                // Holding releases a mute first.
                add(mediaToggle("pause", kDarkIcon, tr("Pause"), holdPending, [this] {
                    const QString id = _activeId();
                    if (id.isEmpty()) return;
                    _setPending(_pendingHold, true);
                    // The unmute sent below will release the mute, so the microphone becomes
                    // pending as well and shows its open state. If the call isn't muted there is
                    // no change to wait for, and the toggle stays active.
                    if (_context.voip->state().activeCall && _context.voip->state().activeCall->isMuted)
                        _setPending(_pendingMute, false);
                    // Sent whether or not the call is muted, and ahead of the hold event, so the
                    // controller receives the two in this order.
                    _context.voip->add(UnmuteCallControlVoipEvent{id, false});
                    _context.voip->add(HoldCallControlVoipEvent{id});
                }));
            }
        }
        _actionsLayout->setSpacing(4);
    } else if (call->isIncomingType() && !call->isAnswering) {
        // An incoming call that nobody has begun to answer: pick-up and hang-up, held apart by
        // three equal stretches. Once isAnswering is set the key gains an "a", and the rebuilt row
        // comes from the last branch with hang-up alone.
        _actionsLayout->addStretch();
        auto* pickUp = new PickUpPhoneBig([this] { _answerRinging(); });
        pickUp->setToolTip(tr("Pick up call"));
        add(pickUp);
        _actionsLayout->addStretch();
        auto* hangUp = new PutDownPhoneBig([this] {
            if (!_activeId().isEmpty()) _context.voip->add(DeclineCallControlVoIPEvent{_activeId()});
        });
        hangUp->setToolTip(tr("Hangup call"));
        add(hangUp);
        _actionsLayout->addStretch();
    } else {
        // Reached by outgoing calls that are being set up and by incoming ones that are already
        // being answered.
        auto* hangUp = new PutDownPhoneBig([this] { _hangUpSettingUp(); });
        hangUp->setToolTip(tr("Hangup call"));
        add(hangUp);
    }
}

// Marks one of the two toggles, passed by reference, as waiting for a report, and redraws the row
// at once instead of at the next state.
void CallView::_setPending(std::optional<bool>& pending, bool wanted) {
    pending = wanted;
    // Has to be stored before the rebuild: _settlePending compares this id with the active call
    // and would clear the value just set if it still named an earlier call.
    _pendingCallId = _activeId();
    // A refused hold or mute is never reported: the buttons come back.
    _pendingTimer.start(kPendingMs);
    if (_context.voip) _rebuildActions(_context.voip->state());
}

void CallView::_settlePending(const CallPtr& call) {
    // Another call on the screen, or the agent reported what was asked.
    if (!call || call->id != _pendingCallId) {
        _pendingMute.reset();
        _pendingHold.reset();
        return;
    }
    // Only a matching report settles a value. With a mute pending, a state that still has isMuted
    // false leaves it waiting, and one with true clears it. The two toggles are settled
    // separately, so a hold report doesn't end the wait for a mute.
    if (_pendingMute && call->isMuted == *_pendingMute) _pendingMute.reset();
    if (_pendingHold && call->isHold() == *_pendingHold) _pendingHold.reset();
}

bool CallView::isActionPending(const QString& tooltip) const {
    // Buttons are found by their tooltip, so the text has to be in the language in which the row
    // was built. A button that isn't there counts as not pending.
    QAbstractButton* b = actionButton(tooltip);
    return b && b->property("pending").toBool();
}

// Gives the tooltips in the row's order from left to right and skips the stretches. A row that was
// built for a call is read even while it isn't visible.
QStringList CallView::actionTexts() const {
    QStringList out;
    if (!_actions->isVisible() && _actionsKey.isEmpty()) return out;
    for (int i = 0; i < _actionsLayout->count(); ++i)
        if (QWidget* w = _actionsLayout->itemAt(i)->widget()) out << w->toolTip();
    return out;
}

QAbstractButton* CallView::actionButton(const QString& tooltip) const {
    // Searches the layout and not the children of _actions, because replaced buttons remain
    // children until their deferred deletion has run.
    for (int i = 0; i < _actionsLayout->count(); ++i)
        if (auto* b = qobject_cast<QAbstractButton*>(_actionsLayout->itemAt(i)->widget()))
            if (b->toolTip() == tooltip) return b;
    return nullptr;
}

QString CallView::nameText() const { return _name->fullText(); }
// Differs from nameText in that it stays empty until the label is really visible.
QString CallView::nameShown() const { return _name->isVisible() ? _name->text() : QString(); }
QString CallView::statusText() const { return _status->text(); }
QString CallView::timerText() const { return _timer->text(); }

QStringList CallView::callerLines() const {
    QStringList out{_hostLine->text()};
    // isHidden looks at the line's own setting, so the answer is right even before the window is
    // shown, when isVisible would be false for both lines.
    if (!_fromLine->isHidden()) out << _fromLine->text();
    if (!_toLine->isHidden()) out << _toLine->text();
    return out;
}

void CallView::_hangUpTalking() {
    const CallPtr call = _context.voip ? _context.voip->state().activeCall : nullptr;
    if (!call) {
        log.w("CallView:_buttonsByCallStatus: unknown call status: none");
        return;
    }
    // A talked call that came in is ended with the decline event, and one of another type with the
    // end event. _hangUpSettingUp chooses by the stage of the call instead.
    if (call->isIncomingType())
        _context.voip->add(DeclineCallControlVoIPEvent{call->id});
    else
        _context.voip->add(EndCallControlVoIPEvent{call->id, false});
}

void CallView::_answerRinging() {
    if (!_activeId().isEmpty()) _context.voip->add(AcceptCallControlVoIPEvent{_activeId(), true});
}

void CallView::keyPressEvent(QKeyEvent* event) {
    const CallPtr call = _context.voip ? _context.voip->state().activeCall : nullptr;
    // "#" and "*" take Shift on many layouts; Ctrl or Alt make a shortcut.
    const Qt::KeyboardModifiers other = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // Digits from the number pad carry the keypad modifier, so it is left out of the test together
    // with Shift. A 5 on the pad and a "#" typed with Shift go on; Ctrl+5 goes to the base class,
    // as does any key when there is no call.
    if (!call || other != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The same call the pick-up button answers, and only while it offers it.
        if (call->isIncomingType() && !call->isAnswering && settingUp(call->extendedStatus)) {
            _answerRinging();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // The typed character is used instead of the key code, so "#" and "*" are found wherever the
    // keyboard layout puts them.
    const QString text = event->text();
    if (text.size() == 1 && QStringLiteral("0123456789*#").contains(text)) {
        // A held key repeats; one press is one tone. Only a call we talk in
        // hears it: not one that rings, is set up or is on hold.
        if (!event->isAutoRepeat() && call->extendedStatus == ExtendedCallStatuses::progress &&
            !call->isHold())
            _context.voip->add(SendDTMFVoipEvent{text, call->id});
        // The key is consumed even if no tone was sent, so a digit typed during a hold doesn't
        // reach the parent widgets.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CallView::_hangUpSettingUp() {
    const CallPtr call = _context.voip ? _context.voip->state().activeCall : nullptr;
    if (!call) return;
    // Before the connection starts the call is declined, and in the connecting stage it is ended;
    // the direction plays no part here.
    if (call->extendedStatus == ExtendedCallStatuses::init)
        _context.voip->add(DeclineCallControlVoIPEvent{call->id});
    else
        _context.voip->add(EndCallControlVoIPEvent{call->id, false});
}

void CallView::_back_() {
    log.d("CallView:_back");
    // Added before the routes are popped, because this screen is one of those that go and its
    // members must not be needed afterwards.
    if (_context.voip) _context.voip->add(CloseCallViewVoIPEvent{false});
    Navigator* navigator = Navigator::of(this);
    if (!navigator) return;
    // Back to the shell: every route above the first one goes.
    while (navigator->history().size() > 1)
        navigator->pop();
}

void CallView::_updatePowerDialerHeader() {
    const VoIPState empty;
    const VoIPState& state = _context.voip ? _context.voip->state() : empty;
    const CallPtr& call = state.activeCall;
    // The header needs the power dialer's controller, a user with access whose campaigns have
    // numbers, and an active call that isn't of the spy type. If one of these is missing the
    // normal top bar stays.
    const bool shown = _context.powerDialer && state.user && state.user->hasAccessToPowerDialer &&
                       state.user->campaignsHasNumbersForPowerDialer && call && call->isNotSpyType();
    // The two visibilities are opposites, so the screen has one back arrow at a time: the top
    // bar's leaves the whole stack, this header's only the call screen.
    _powerDialerHeader->setVisible(shown);
    _topBar->setVisible(!shown);
}

void CallView::_backFromPowerDialer() {
    log.d("CallView:_backFromPowerDialer");
    if (_context.voip) _context.voip->add(CloseCallViewVoIPEvent{false});
    // Only this screen goes; what lies under it stays.
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentPage() == this)
        navigator->pop();
}

void CallView::_copyNumber() {
    const CallPtr call = _context.voip ? _context.voip->state().activeCall : nullptr;
    if (!call) return;
    log.d("CallView:_copyNumber");
    // The cleared number is copied, not the formatted one from the card, so that it can be pasted
    // into a number field.
    QApplication::clipboard()->setText(digitsOf(call->number));
    QTimer::singleShot(0, this, [this] { SnackBarInfo::show(this, tr("Number copied to clipboard")); });
}

void CallView::_onCreateContact() {
    log.d("CallView:_onCreateContact");
    const VoIPState& state = _context.voip->state();
    const CallPtr& call = state.activeCall;
    const bool crm = state.user && state.user->crmIntegrationExists;
    if (!crm && call && !call->number.isEmpty()) {
        QWidget* opener = _opener ? _opener.data() : this;
        if (!_record.crmId) {
            _keepSheet(
                createContact(opener, this, crm, call->number, state.user ? state.user->id : 0, _record));
        } else {
            editContact(opener, *_record.crmId, opener, crm, call->number);
        }
        return;
    }
    QTimer::singleShot(0, this, [this] { SnackBarAlert::show(this, tr("Not implement")); });
}

void CallView::_sendSms() {
    log.d("CallView:_sendSms");
    if (!_context.voip) return;
    const CallPtr& call = _context.voip->state().activeCall;
    if (!call) return;
    const QString phone = TransformerHelper::clearedPhoneNumber(call->number);
    // No SMS button is built for a number that clears to nothing, but the active call can change
    // between the building of the row and the press.
    if (phone.isEmpty()) return;
    // Short numbers are extensions: no client is known for them.
    const QString clientId = call->number.size() >= 6 && _context.telephony
                                 ? _context.telephony->getTelephonyData(call->number).clientId
                                 : QString();
    SMSMessengerDialogChatView::route(this, SMSMessengerDialogChatArgs{phone, clientId});
}

void CallView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), _colour);
    // The gradient is painted here because a parent paints before its children: it lies over the
    // screen's colour and under the buttons of the row.
    if (_actions->isVisible()) p.fillRect(_actions->geometry(), linearWhiteGradient(_actions->geometry()));
}

void CallView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The constructor skips this step if the screen has no window yet, so it is done again when
    // the screen is shown.
    if (window() != this) SnackBarHost::keepClear(_actions);
    // The screen's keys (Enter, the tones) work at once; a sheet already
    // open keeps the keyboard.
    if (ModalOverlay::openOverlays(this).isEmpty() && !isAncestorOf(window()->focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void CallView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Runs the normal pass again so that the direction word and the contact caption are taken from
    // the new translation.
    if (event->type() == QEvent::LanguageChange) _onState();
}

}  // namespace softdesk

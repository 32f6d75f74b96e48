/*
 * Watches the core state for a close request, asks the user, and after "Yes" ends the application
 * when the engine lists no calls or the guard time runs out. Core changes arrive in rebuild() and
 * engine changes in endWhenNoCall(). The buttons only add events and run the guard or close the
 * dialog; the confirmation comes back through the core state. All ways of ending meet in
 * endApplication(), which acts once.
 */
#include "bloc/core/view/core_close_app_dialog_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/lost_connection_modal.h"
#include "bloc/voip/voip_bloc.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace softdesk {

CoreCloseAppDialogView::CoreCloseAppDialogView(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreCloseAppDialogView"));
    setFixedHeight(0);
    _guard.setSingleShot(true);
    _guard.setInterval(5000);
    // The timeout goes straight to the end, without looking at the calls or the confirmation
    // again.
    connect(&_guard, &QTimer::timeout, this, [this] {
        log.w("CoreCloseAppDialogView:guard: calls still listed, ending anyway");
        endApplication();
    });
    // Without a core there is no state to watch, so nothing is connected and the widget stays
    // idle.
    if (!_context.core) return;
    connect(_context.core, &BlocBase::stateChanged, this, [this] { rebuild(); });
    if (_context.voip) connect(_context.voip, &BlocBase::stateChanged, this, [this] { endWhenNoCall(); });
    rebuild();
}

CoreCloseAppDialogView::~CoreCloseAppDialogView() { closeDialog(); }

// The check for ending comes before the early return, because the confirmation can arrive while
// closeWindows stays unchanged. Past that return, only a change of closeWindows opens or closes
// the dialog.
void CoreCloseAppDialogView::rebuild() {
    const CoreState& s = _context.core->state();
    endWhenNoCall();
    if (s.closeWindows == _lastCloseWindows) return;
    _lastCloseWindows = s.closeWindows;
    if (s.closeWindows) {
        // Opening waits for the next turn of the event loop, so the request is checked again in
        // case it was withdrawn meanwhile. With this widget as context, the call is dropped if the
        // widget is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (_context.core->state().closeWindows && !_dialog) openDialog();
        });
    } else {
        // The request was withdrawn ("No", or with another dialog).
        closeDialog();
    }
}

// A running guard is not restarted here: otherwise each engine change with calls still listed
// would put the deadline off. Without an engine, a confirmation ends the application at once.
void CoreCloseAppDialogView::endWhenNoCall() {
    if (_ended || !_context.core->state().confirmedCloseWindows) return;
    if (_context.voip && !_context.voip->state().calls->isEmpty()) {
        // A call record that never leaves the state must not keep the
        // application alive after the user said "Yes".
        if (!_guard.isActive()) _guard.start();
        return;
    }
    endApplication();
}

void CoreCloseAppDialogView::endApplication() {
    if (_ended) return;
    // Set before the window is touched, so that a state change during closing cannot start the
    // ending twice.
    _ended = true;
    _guard.stop();
    log.d("CoreCloseAppDialogView:endApplication");
    CoreWindow* window = _context.core ? _context.core->window() : nullptr;
    if (!window) return;
    window->setPreventClose(false);
    window->terminate();
    window->close();
}

void CoreCloseAppDialogView::openDialog() {
    log.d("CoreCloseAppDialogView:openDialog");
    auto* card = new CoreDialogCard();
    card->setObjectName(QStringLiteral("CoreCloseAppDialog"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(24);
    _text =
        new TrLabel(QStringLiteral("Closing the application will finish all ongoing calls, and you will stop "
                                   "receiving new calls. Are you sure?"),
                    card);
    _text->setObjectName(QStringLiteral("CoreCloseAppText"));
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignCenter);
    _text->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
    column->addWidget(_text);
    auto* buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    buttons->setSpacing(8);
    // The button callbacks live with the card, not with this widget, so they check a guarded
    // pointer before using it.
    QPointer<CoreCloseAppDialogView> self(this);
    _yes = new PrimaryButton(trKey("Yes"), [self] {
        if (!self) return;
        log.d("CoreCloseAppDialogView:yes");
        if (self->_context.voip && !self->_context.voip->isClosed())
            self->_context.voip->add(EndAllCallsVoIPEvent{});
        if (!self->_context.core->isClosed()) self->_context.core->add(ConfirmCloseAppEvent{});
        // The guard starts on the click itself, so the application still ends if the confirmation
        // never shows up in the state.
        self->_guard.start();
    });
    _yes->setObjectName(QStringLiteral("CoreCloseAppYes"));
    _no = new CancelButton(trKey("No"), [self] {
        if (!self) return;
        log.d("CoreCloseAppDialogView:no");
        if (!self->_context.core->isClosed()) self->_context.core->add(CancelCloseAppEvent{});
        self->closeDialog();
    });
    _no->setObjectName(QStringLiteral("CoreCloseAppNo"));
    buttons->addStretch(1);
    buttons->addWidget(_yes, 0, Qt::AlignHCenter);
    buttons->addWidget(_no, 0, Qt::AlignHCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);
    followDisplay(card, [text = _text, buttons] {
        if (text) text->setFont(styles::font("Open Sans", styles::getFontSizeExtraLarge()));
        // Two 160 px buttons side by side need a wider window than the smallest.
        buttons->setDirection(styles::displayWidth() < 400 ? QBoxLayout::TopToBottom
                                                           : QBoxLayout::LeftToRight);
    });
    _dialog = ModalOverlay::open(this, card, ModalOverlay::Placement::dialog, false);
}

// Calling this with no dialog open is harmless, which matters because "No" closes the dialog here
// and the withdrawn request then leads here again.
void CoreCloseAppDialogView::closeDialog() {
    if (_dialog) _dialog->close();
    _dialog = nullptr;
}

}  // namespace softdesk

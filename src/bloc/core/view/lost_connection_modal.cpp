/*
 * Shows a modal card while the core's state says the internet is away, and takes it down when the
 * connection returns. State changes of the core lead to rebuild(), which compares the availability
 * with the last one seen and queues the opening or closing on the event loop. _shown tells whether
 * a dialog counts as open, and _lastInternetAvailable limits the work to real transitions. The
 * close button and the return of the connection both end in closeDialog(), and both can withdraw a
 * pending request to close the application.
 */
#include "bloc/core/view/lost_connection_modal.h"

#include "base/app_logs.h"
#include "bloc/core/core_bloc.h"
#include "ui/elements/tr_label.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

CoreDialogCard::CoreDialogCard(QWidget* parent) : QWidget(parent) {
    // The overlay fills the content's background; the card paints its own.
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::transparent);
    setPalette(p);
}

// Only the rounded shape is filled, so the corners outside the 10 px radius stay transparent and
// show what lies behind the card.
void CoreDialogCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect(), 10, 10);
}

LostConnectionModal::LostConnectionModal(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("LostConnectionModal"));
    setFixedHeight(0);
    // rebuild() uses the core without a null check, so it must not be connected or called when
    // there is none.
    if (!_context.core) return;
    // A page built while off line opens the dialog too.
    _lastInternetAvailable = true;
    connect(_context.core, &BlocBase::stateChanged, this, [this] { rebuild(); });
    rebuild();
}

LostConnectionModal::~LostConnectionModal() {
    if (_dialog) _dialog->close();
}

void LostConnectionModal::rebuild() {
    const bool available = _context.core->state().isInternetAvailable;
    // Acts on transitions only. After the user closes the dialog while off line, further states
    // with false stop here; the dialog comes again only after a true and then a new false.
    if (available == _lastInternetAvailable) return;
    _lastInternetAvailable = available;
    if (!available && !_shown) {
        // Deferred because the constructor also comes through here, before the widget is fully
        // built. If the connection flaps, two of these calls can be queued; the second finds
        // _shown set and does nothing.
        QTimer::singleShot(0, this, [this] {
            // The connection may have come back within the frame.
            if (!_context.core->state().isInternetAvailable && !_shown) open();
        });
    } else if (available && _shown) {
        log.d("LostConnectionModal:rebuild: back on line");
        // Cleared before the queued close runs, so a new loss in between still passes the !_shown
        // test above.
        _shown = false;
        QTimer::singleShot(0, this, [this] {
            CoreBloc* core = _context.core;
            // A pending close request goes with this dialog; its own
            // confirmation dialog closes when the request is withdrawn.
            if (core && !core->isClosed() && core->state().closeWindows) core->add(CancelCloseAppEvent{});
            closeDialog();
        });
    }
}

void LostConnectionModal::open() {
    log.d("LostConnectionModal:open");
    _shown = true;
    auto* card = new CoreDialogCard();
    card->setObjectName(QStringLiteral("LostConnectionDialog"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 8, 8, 24);
    column->setSpacing(0);

    auto* close = new QToolButton(card);
    close->setObjectName(QStringLiteral("LostConnectionClose"));
    close->setAutoRaise(true);
    close->setIcon(kitIcon(QStringLiteral("close"), Qt::black, 20));
    close->setIconSize(QSize(20, 20));
    close->setCursor(Qt::PointingHandCursor);
    _closeButton = close;
    column->addWidget(close, 0, Qt::AlignRight);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(8);
    row->addStretch(1);
    auto* picture = new SvgPicture(QStringLiteral("assets/images/error.svg"), 28, 28, PictureFit::contain);
    row->addWidget(picture, 0, Qt::AlignVCenter);
    auto* title = new TrLabel(QStringLiteral("No internet connection"), card);
    title->setObjectName(QStringLiteral("LostConnectionTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(QColor::fromRgba(0xFFB3261E))));
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);

    column->addSpacing(16);
    auto* loading = new LoadingView(card);
    column->addWidget(loading);
    column->addSpacing(20);
    auto* text = new TrLabel(QStringLiteral("We are trying to connect, please check your connection"), card);
    text->setObjectName(QStringLiteral("LostConnectionText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
    column->addWidget(text);
    column->setContentsMargins(16, 8, 8, 24);

    // The lambda keeps plain pointers to the labels; both are children of card, so they must not
    // be used after it is gone.
    followDisplay(card, [title, text] {
        title->setFont(styles::font("Open Sans", styles::getFontSizeLarge() + 4, 100));
        text->setFont(styles::font("Open Sans", styles::getFontSizeMedium()));
    });

    _dialog = ModalOverlay::open(this, card, ModalOverlay::Placement::dialog, false);
    connect(close, &QToolButton::clicked, this, [this] {
        log.d("LostConnectionModal:close");
        if (_context.core && !_context.core->isClosed()) _context.core->add(CancelCloseAppEvent{});
        _shown = false;
        closeDialog();
    });
}

void LostConnectionModal::closeDialog() {
    // The overlay may already be destroyed; the QPointer is null then, and a second call does
    // nothing.
    if (_dialog) _dialog->close();
    _dialog = nullptr;
}

}  // namespace softdesk

/*
 * Covers the window with an update sheet when a version check ends with a critical or blocking
 * result. The notifier widget watches the core's state, takes a changed check time as the sign of
 * a new result and opens a CoreUpdateSheet in an overlay, sliding it up. The sheet only emits
 * signals for its buttons and the downward drag; the notifier launches the download address and
 * decides whether the overlay closes. One animation object serves successive sheets, so
 * closeSheet() detaches it before the next one opens.
 */
#include "bloc/core/view/need_to_update_notification_modal.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/core_bloc.h"
#include "env/env.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/helpers/uri_helper.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace softdesk {

namespace {
// Shared by all instances and read when a sheet opens, so a change does not affect a slide already
// running.
int gAnimationMs = 1000;
// How far the critical sheet must be dragged down to go.
constexpr int kDragToClose = 80;
}  // namespace

CoreUpdateSheet::CoreUpdateSheet(NewVersionSeverity severity, QWidget* parent)
    : QWidget(parent), _severity(severity) {
    setObjectName(QStringLiteral("CoreUpdateSheet"));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    const bool block = severity == NewVersionSeverity::block;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    auto* rocket = new SvgPicture(QStringLiteral("assets/images/rocket.svg"), 120, 100, PictureFit::contain);
    rocket->setObjectName(QStringLiteral("CoreUpdateSheetRocket"));
    column->addWidget(rocket, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    _title = new TrLabel(block ? QStringLiteral("Update required!") : QStringLiteral("New version available"),
                         this);
    _title->setObjectName(QStringLiteral("CoreUpdateSheetTitle"));
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    _title->setStyleSheet(QStringLiteral("color: black;"));
    _title->setFont(styles::font("Open Sans", 24, 600));
    column->addWidget(_title);
    column->addSpacing(12);
    _text =
        new TrLabel(block ? QStringLiteral("The application is outdated. Update it to the latest version to "
                                           "continue using it")
                          : QStringLiteral("Update your application"),
                    this);
    _text->setObjectName(QStringLiteral("CoreUpdateSheetText"));
    _text->setAlignment(Qt::AlignCenter);
    _text->setWordWrap(true);
    _text->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kBodyText)));
    column->addWidget(_text);
    column->addSpacing(32);
    // Made without a parent; adding it to the column, which is already installed on this sheet,
    // gives it one.
    _update = new PrimaryButton(
        trKey("Update"), [this] { emit updatePressed(); }, 160, 48);
    _update->setObjectName(QStringLiteral("CoreUpdateSheetUpdate"));
    column->addWidget(_update, 0, Qt::AlignHCenter);
    // A blocking update offers no way to put it off, and _later stays null.
    if (!block) {
        column->addSpacing(8);
        _later = new PrimaryButtonWithoutBg(trKey("Later"), [this] { emit laterPressed(); });
        _later->setObjectName(QStringLiteral("CoreUpdateSheetLater"));
        column->addWidget(_later, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    followDisplay(this, [this] { _text->setFont(styles::font("Open Sans", styles::getFontSizeLarge())); });
}

QSize CoreUpdateSheet::sizeHint() const {
    // The whole height of the window it covers.
    const QSize own = QWidget::sizeHint();
    const QWidget* w = parentWidget() ? parentWidget()->window() : nullptr;
    // Content needing 420 px gives 700 in a 700 px window, but stays 420 in a 300 px one. Without
    // a parent its own height counts.
    return {own.width(), w ? std::max(own.height(), w->height()) : own.height()};
}

void CoreUpdateSheet::mousePressEvent(QMouseEvent* event) {
    // Other severities leave _pressY empty, so a release there never counts as a drag.
    if (_severity == NewVersionSeverity::critical) _pressY = qRound(event->position().y());
    QWidget::mousePressEvent(event);
}

void CoreUpdateSheet::mouseReleaseEvent(QMouseEvent* event) {
    // Only the distance between press and release matters: pressed at y 100, a release at 180
    // gives 80 and emits, 179 does not, and an upward drag is negative.
    if (_pressY && qRound(event->position().y()) - *_pressY >= kDragToClose) emit draggedDown();
    _pressY.reset();
    QWidget::mouseReleaseEvent(event);
}

void NeedToUpdateNotificationModal::setAnimationMs(int ms) { gAnimationMs = ms; }
int NeedToUpdateNotificationModal::animationMs() { return gAnimationMs; }

NeedToUpdateNotificationModal::NeedToUpdateNotificationModal(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context), _animation(new QPropertyAnimation(this)) {
    setObjectName(QStringLiteral("NeedToUpdateNotificationModal"));
    setFixedHeight(0);
    _animation->setPropertyName("pos");
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    if (!_context.core) return;
    // Remembered without opening anything: a check finished before this widget existed shows no
    // sheet.
    _lastCheckVersionTime = _context.core->state().lastCheckVersionTime;
    connect(_context.core, &BlocBase::stateChanged, this, [this] { rebuild(); });
}

NeedToUpdateNotificationModal::~NeedToUpdateNotificationModal() { closeSheet(); }

void NeedToUpdateNotificationModal::rebuild() {
    const CoreState& s = _context.core->state();
    // The time, not the severity, marks a new result, so a second check that again finds a
    // critical update opens the sheet anew.
    if (s.lastCheckVersionTime == _lastCheckVersionTime) return;
    _lastCheckVersionTime = s.lastCheckVersionTime;
    const NewVersionSeverity severity = s.newVersionSeverity;
    // Returns before open(), so a check with another severity leaves a sheet already shown in
    // place.
    if (severity != NewVersionSeverity::critical && severity != NewVersionSeverity::block) return;
    QTimer::singleShot(0, this, [this, severity] { open(severity); });
}

void NeedToUpdateNotificationModal::open(NewVersionSeverity severity) {
    log.d("NeedToUpdateNotificationModal:open");
    // A later check replaces the sheet still shown instead of stacking a second.
    closeSheet();
    auto* content = new CoreUpdateSheet(severity);
    _content = content;
    _sheet = ModalOverlay::open(this, content, ModalOverlay::Placement::sheet, false);
    // The handlers hold their own sheet rather than _sheet, which may point to a newer one by
    // then; the QPointer turns null once the overlay is destroyed.
    QPointer<ModalOverlay> sheet = _sheet;
    connect(content, &CoreUpdateSheet::updatePressed, this, [this, sheet, severity] {
        log.d("NeedToUpdateNotificationModal:update");
        try {
            UriHelper::launch(this, Env::downloadNewVersionUrl());
        } catch (const std::invalid_argument& e) {
            log.w(QStringLiteral("NeedToUpdateNotificationModal:update: ") + e.what());
        }
        // Reached after a failed launch too; a blocking sheet stays open either way.
        if (severity == NewVersionSeverity::critical && sheet) sheet->close();
    });
    connect(content, &CoreUpdateSheet::laterPressed, this, [sheet] {
        if (sheet) sheet->close();
    });
    connect(content, &CoreUpdateSheet::draggedDown, this, [sheet] {
        if (sheet) sheet->close();
    });
    // Slides up from the bottom edge.
    const QPoint end = content->pos();
    _animation->stop();
    _animation->setTargetObject(content);
    _animation->setDuration(gAnimationMs);
    // Starts one content height below the resting place: at y 0 and 700 px high, it runs from y
    // 700 to y 0.
    _animation->setStartValue(QPoint(end.x(), end.y() + content->height()));
    _animation->setEndValue(end);
    _animation->start();
}

void NeedToUpdateNotificationModal::closeSheet() {
    // A running QPropertyAnimation refuses a new target, so the stop must come before the target
    // is cleared.
    _animation->stop();
    _animation->setTargetObject(nullptr);
    if (_sheet) _sheet->close();
    _sheet = nullptr;
    _content = nullptr;
}

}  // namespace softdesk

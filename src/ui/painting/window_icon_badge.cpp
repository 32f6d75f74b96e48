/*
 * Draws a badge onto a 64x64 copy of an icon and offers it as a pair of callbacks that set and
 * restore the application's window icon. Both callbacks share one saved original, which show fills
 * and clear reads.
 */
#include "ui/painting/window_icon_badge.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <memory>
#include <optional>

#include "ui/painting/styles.h"

namespace softdesk {

namespace {
constexpr int kWindowIconBadgeSize = 64;
}  // namespace

QIcon windowIconWithBadge(const QIcon& base, const QString& label) {
    QPixmap pixmap(kWindowIconBadgeSize, kWindowIconBadgeSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!base.isNull()) base.paint(&painter, pixmap.rect());
    // Integer arithmetic: the plain mark is 21 pixels wide at (43, 43), a labelled disc 40 pixels
    // at (24, 24).
    const int disc = label.isEmpty() ? kWindowIconBadgeSize / 3 : kWindowIconBadgeSize * 5 / 8;
    const QRect circle(kWindowIconBadgeSize - disc, kWindowIconBadgeSize - disc, disc, disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(styles::kRed);
    painter.drawEllipse(circle);
    if (!label.isEmpty()) {
        QFont font = painter.font();
        font.setBold(true);
        // In the 40 pixel disc, one character gets 27 pixels and longer labels 22.
        font.setPixelSize(disc * (label.size() > 1 ? 9 : 11) / 16);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, label);
    }
    painter.end();
    return QIcon(pixmap);
}

WindowsNotificationTaskbar::Overlay windowIconOverlay() {
    // The icon before the first overlay, shared by both calls.
    auto original = std::make_shared<std::optional<QIcon>>();
    WindowsNotificationTaskbar::Overlay overlay;
    overlay.show = [original](const QString& label) {
        // Saved on the first show alone; otherwise a second badge would be painted over the first.
        if (!*original) *original = QGuiApplication::windowIcon();
        QGuiApplication::setWindowIcon(windowIconWithBadge(**original, label));
    };
    overlay.clear = [original] {
        // Without an earlier show there is nothing saved, and the icon is left alone.
        if (*original) QGuiApplication::setWindowIcon(**original);
    };
    return overlay;
}

}  // namespace softdesk

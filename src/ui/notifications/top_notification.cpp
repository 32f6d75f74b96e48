/*
 * Lays out a coloured strip with an icon at the left and a wrapping, centred text in the remaining
 * width; the colour is fixed at construction.
 */
#include "ui/notifications/top_notification.h"

#include "ui/elements/tr_label.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QIcon>

namespace softdesk {

TopNotification::TopNotification(const QString& textKey, const QString& iconName, QColor color,
                                 QWidget* parent)
    : QWidget(parent), _label(new TrLabel(textKey, this)), _color(color) {
    setObjectName("TopNotification");
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QString("#TopNotification { background: %1; } QLabel { color: white; }").arg(styles::css(color)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    auto* icon = new QLabel(this);
    icon->setObjectName("TopNotificationIcon");
    row->addWidget(icon, 0, Qt::AlignVCenter);
    _label->setWordWrap(true);
    _label->setAlignment(Qt::AlignCenter);
    // The text takes the width; wrapped lines stay centred.
    row->addWidget(_label, 1, Qt::AlignVCenter);
    // Font and icon size come from the styles, so both are set together in this callback. The
    // pixmap is asked for at the same rounded size the icon is made for, which avoids scaling it.
    followDisplay(this, [this, icon, iconName] {
        _label->setFont(styles::font("Open Sans", styles::getFontSizeMedium()));
        const int s = qRound(styles::getSizeIconSize());
        icon->setPixmap(kitIcon(iconName, Qt::white, s).pixmap(s, s));
    });
}

}  // namespace softdesk

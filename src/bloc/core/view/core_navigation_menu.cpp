/*
 * Holds the fixed table of navigation entries, turns its maps into CoreNavigationItem records and
 * paints an icon with its count badge. The table is built once and keeps untranslated texts; the
 * lookups by index and for the whole bar translate copies on each call, so calling again after a
 * language change gives the new texts.
 */
#include "bloc/core/view/core_navigation_menu.h"

#include "app/translations/app_translations.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <QSvgRenderer>
#include <cmath>

#include <stdexcept>

namespace softdesk {

namespace {

// The name completes both paths: "dialer" gives icon_menu_dialer.svg and
// icon_menu_dialer_active.svg. The title serves as the tooltip too.
QVariantMap entry(int index, const char* title, const QString& name) {
    const QString base = QStringLiteral("assets/images/icon_menu/icon_menu_") + name;
    return {{"navigationIndex", index},
            {"title", QString::fromUtf8(title)},
            {"icon", base + ".svg"},
            {"activeIcon", base + "_active.svg"},
            {"tooltip", QString::fromUtf8(title)}};
}

}  // namespace

const QList<QVariantMap>& CoreNavigationMenu::_items() {
    // An entry's position must equal its index, since getItemByNavigationIndex reads the list by
    // position, and the length must match kItemCount. QT_TRANSLATE_NOOP marks the texts for
    // extraction and leaves them unchanged.
    static const QList<QVariantMap> items{
        entry(0, QT_TRANSLATE_NOOP("softdesk", "Messengers"), "messanger"),
        entry(1, QT_TRANSLATE_NOOP("softdesk", "Call History"), "call_history"),
        entry(2, QT_TRANSLATE_NOOP("softdesk", "Dialer"), "dialer"),
        entry(3, QT_TRANSLATE_NOOP("softdesk", "Clients on site"), "clients_online"),
        entry(4, QT_TRANSLATE_NOOP("softdesk", "Contact book"), "employees"),
    };
    return items;
}

CoreNavigationItem CoreNavigationItem::getByMapItem(const QVariantMap& item) {
    // The type is checked strictly: a missing key or the string "2" is refused, where toInt()
    // alone would give 0 or 2.
    if (item.value("navigationIndex").typeId() != QMetaType::Int)
        throw std::invalid_argument("navigation entry without an integer navigationIndex");
    return {item.value("title").toString(), item.value("icon").toString(),
            item.value("activeIcon").toString(), item.value("tooltip").toString()};
}

CoreNavigationItem CoreNavigationMenu::getItemByNavigationIndex(int navigationIndex) {
    if (navigationIndex < 0 || navigationIndex >= kItemCount)
        throw std::out_of_range("navigation index " + std::to_string(navigationIndex));
    CoreNavigationItem item = CoreNavigationItem::getByMapItem(_items().at(navigationIndex));
    item.title = trKey(item.title);
    item.tooltip = trKey(item.tooltip);
    return item;
}

QList<CoreNavigationBarEntry> CoreNavigationMenu::getBottomNavigationBarMenu(
    const QMap<int, int>& notifyValues) {
    QList<CoreNavigationBarEntry> entries;
    for (const QVariantMap& map : _items()) {
        const int index = map.value("navigationIndex").toInt();
        CoreNavigationItem item = CoreNavigationItem::getByMapItem(map);
        item.title = trKey(item.title);
        item.tooltip = trKey(item.tooltip);
        // An index absent from notifyValues counts as 0, which draws no badge.
        entries << CoreNavigationBarEntry{index, item, notifyValues.value(index, 0)};
    }
    return entries;
}

QImage CoreNavigationItem::_getBottomNavigationBarItemIcon(const QString& asset, int count) {
    using M = CoreNavigationMenu;
    // A circle for one digit, a pill as the number grows; never capped, the
    // canvas widens for a long number.
    const QFont font = styles::font("Roboto", 12, 500);
    const QString text = QString::number(count);
    const double badgeHeight = 16;
    // A text 7 px wide gives 15, raised to 16, a circle; a text 21 px wide gives 29, a pill.
    const double badgeWidth = std::max(badgeHeight, QFontMetricsF(font).horizontalAdvance(text) + 8.0);
    // Both coordinates are 4 + 28 - 2 = 30, so the badge spans 22 to 38 vertically and ends
    // exactly at the canvas height.
    const QPointF corner(M::kIconOrigin + M::kIconSize - 2, M::kIconOrigin + M::kIconSize - 2);
    QRectF badge(0, 0, badgeWidth, badgeHeight);
    badge.moveCenter(corner);
    // Pins the left edge at 22 for any width, so a longer number grows to the right and covers no
    // more of the icon.
    badge.moveLeft(corner.x() - badgeHeight / 2);
    // A 16 px badge ends at 38 and the canvas stays 44 wide; a 29 px badge ends at 51 and widens
    // it to 52.
    const int width = std::max(M::kCanvasWidth, int(std::ceil(badge.right())) + 1);

    QImage image(width, M::kCanvasHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer svg(assetResource(asset));
    svg.render(&p, QRectF(M::kIconOrigin, M::kIconOrigin, M::kIconSize, M::kIconSize));
    if (count > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(styles::kDarkRed);
        p.drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, text);
    }
    return image;
}

}  // namespace softdesk

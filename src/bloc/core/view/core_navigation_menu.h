#pragma once

// The five entries of the bottom navigation: titles, tooltips and icons,
// and the icon of an entry with its badge.

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace softdesk {

// One navigation entry; the title and tooltip are translation keys until
// getItemByNavigationIndex or getBottomNavigationBarMenu translate them.
struct CoreNavigationItem {
    QString title;
    QString icon;
    QString activeIcon;
    QString tooltip;

    bool operator==(const CoreNavigationItem&) const = default;

    // Throws std::invalid_argument when the map's "navigationIndex" is not
    // an integer.
    static CoreNavigationItem getByMapItem(const QVariantMap& item);

    // The icon drawn kIconSize square with the count's badge (none for 0),
    // in a canvas that leaves room for the badge at the bottom-right.
    static QImage _getBottomNavigationBarItemIcon(const QString& asset, int count);
};

// An entry of the bar: the translated record and its badge count.
struct CoreNavigationBarEntry {
    int navigationIndex = 0;
    CoreNavigationItem item;
    int count = 0;
};

class CoreNavigationMenu {
public:
    static constexpr int kIconSize = 28;
    static constexpr int kItemCount = 5;
    // The icon canvas: the icon at kIconOrigin, the badge centred on its
    // bottom-right corner.
    static constexpr int kCanvasWidth = 44;
    static constexpr int kCanvasHeight = 38;
    static constexpr int kIconOrigin = 4;

    static const QList<QVariantMap>& _items();
    // The record at `navigationIndex` (0 to 4) with its texts translated.
    static CoreNavigationItem getItemByNavigationIndex(int navigationIndex);
    static QList<CoreNavigationBarEntry> getBottomNavigationBarMenu(const QMap<int, int>& notifyValues);
};

}  // namespace softdesk

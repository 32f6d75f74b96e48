#pragma once

#include "bloc/core/core_state.h"
#include "bloc/core/view/core_page_context.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QWidget>

#include <optional>

namespace softdesk {

// One entry of the bar: its icon (the active one when selected) with the
// badge, and the translated tooltip; no label.
class CoreNavigationBarItem : public QAbstractButton {
    Q_OBJECT
public:
    CoreNavigationBarItem(int navigationIndex, QWidget* parent = nullptr);

    int navigationIndex() const { return _index; }
    int count() const { return _count; }
    bool isSelected() const { return _selected; }
    // The icon as drawn now, badge included.
    const QImage& image() const { return _image; }
    QString iconAsset() const;

    void update(const QString& icon, const QString& activeIcon, int count, bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _index;
    QString _icon;
    QString _activeIcon;
    int _count = -1;
    bool _selected = false;
    QImage _image;
};

// The bottom navigation bar: the five entries with the messenger badge.
class CoreNavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit CoreNavigationBar(CorePageContext context, QWidget* parent = nullptr);
    ~CoreNavigationBar() override;

    const QList<CoreNavigationBarItem*>& items() const { return _items; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onState();

    CorePageContext _context;
    QList<CoreNavigationBarItem*> _items;
    std::optional<CoreState> _shown;
};

}  // namespace softdesk

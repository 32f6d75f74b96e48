#pragma once

#include <QFrame>
#include <QList>

namespace softdesk {

// The row of an action tray: its buttons spread with equal space between
// them, aligned to their tops, in a box 85 high and at most 450 wide, under
// a thin rule.
class MenuTileChildren : public QFrame {
    Q_OBJECT
public:
    explicit MenuTileChildren(const QList<QWidget*>& buttons, QWidget* parent = nullptr);

    const QList<QWidget*>& buttons() const { return _buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QWidget*> _buttons;
};

}  // namespace softdesk

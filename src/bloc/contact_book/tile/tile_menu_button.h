#pragma once

#include <QLabel>
#include <QPushButton>

#include <functional>

namespace softdesk {

class SvgPicture;

// The icon-over-label button of an action tray: flat, the label black while
// the pointer is over it and dimmed otherwise. No action means disabled.
class TileMenuButton : public QPushButton {
    Q_OBJECT
public:
    TileMenuButton(SvgPicture* icon, const QString& label, std::function<void()> onPressed,
                   QWidget* parent = nullptr);

    QString label() const { return _label->text(); }
    bool isHovered() const { return _isHovered; }
    SvgPicture* picture() const { return _icon; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintLabel();

    SvgPicture* _icon;
    QLabel* _label;
    std::function<void()> _onPressed;
    bool _isHovered = false;
};

}  // namespace softdesk

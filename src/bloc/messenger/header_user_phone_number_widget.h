#pragma once

// The number in a chat page's header: plain, selectable text; held down
// for as long as a contact row's long press it runs `onLongPress` (the
// pages copy the number). Selecting text out of the label is no long press.

#include <QLabel>
#include <QTimer>

#include <functional>

namespace softdesk {

class HeaderUserPhoneNumber : public QLabel {
public:
    HeaderUserPhoneNumber(std::function<void()> onLongPress, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> _onLongPress;
    QTimer _hold;
};

}  // namespace softdesk

#pragma once

#include <QPushButton>

#include <functional>

namespace softdesk {

// The login form's Google button: the Google mark 16 wide and "Sign in
// with" (translated) followed by " Google", on a white rounded button of
// full width, 48 high.
class GoogleSignInButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    explicit GoogleSignInButton(std::function<void()> onPressed, QWidget* parent = nullptr);

    static QString caption();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> _onPressed;
};

}  // namespace softdesk

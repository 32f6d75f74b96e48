/*
 * Builds the push button that starts a Google sign-in by running the callback it was given. The
 * constructor fixes icon, colours, height and shadow once; only the caption is set again, when a
 * language change reaches changeEvent().
 */
#include "bloc/login/google_sign_in_button.h"

#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace softdesk {

namespace {
QIcon googleMark() {
    // Drawn at twice the size, so it stays sharp on dense screens.
    QSvgRenderer renderer(assetResource("assets/images/google.svg"));
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined pixels, so it is cleared before the mark is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    renderer.render(&p);
    return QIcon(pixmap);
}
}  // namespace

GoogleSignInButton::GoogleSignInButton(std::function<void()> onPressed, QWidget* parent)
    : QPushButton(parent), _onPressed(std::move(onPressed)) {
    setObjectName("GoogleSignInButton");
    setText(caption());
    setIcon(googleMark());
    setIconSize(QSize(16, 16));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(styles::font("Open Sans", 16));
    // The 24px radius is half of kHeight, 48, which makes both ends half circles; change the two
    // together.
    setStyleSheet(QString("QPushButton { background: white; color: %1; border: none; border-radius: 24px; "
                          "padding: 0 16px; } QPushButton:pressed { background: #F0F0F0; }")
                      .arg(styles::css(styles::kText)));
    // Qt style sheets have no box shadow, so an effect draws it.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(3);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
    connect(this, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without a callback a click does nothing.
        if (_onPressed) _onPressed();
    });
}

QString GoogleSignInButton::caption() { return tr("Sign in with") + " Google"; }

void GoogleSignInButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) setText(caption());
    QPushButton::changeEvent(event);
}

}  // namespace softdesk

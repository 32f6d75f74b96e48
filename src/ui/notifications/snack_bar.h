#pragma once

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace softdesk {

struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

// One snack bar: a flat strip fixed at the bottom of the window.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    struct Spec {
        QString message;
        QColor background;
        QColor textColor;
        int durationMs = 4000;  // 0: stays until closed or replaced
        std::optional<SnackBarAction> action;
        QString link;
        QString linkText;
        bool showCloseIcon = false;
    };

    explicit SnackBar(Spec spec, QWidget* parent = nullptr);

    const Spec& spec() const { return _spec; }
    // The shown text: the message, then the link text when there is a link.
    QString shownText() const;
    bool hasLink() const { return !_spec.link.isEmpty(); }
    void dismiss();
    // Clicks the link text, as a tap does.
    void activateLink();
    void triggerAction();

signals:
    void dismissed();

private:
    Spec _spec;
    QLabel* _text = nullptr;
};

// The messenger of a window: shows one snack bar at a time over the page at
// the bottom; a new one hides the one on screen.
class SnackBarHost : public QObject {
    Q_OBJECT
public:
    static SnackBarHost* of(QWidget* context);

    SnackBar* show(SnackBar::Spec spec);
    SnackBar* current() const { return _current; }
    void hideCurrent();

    // Every duration is multiplied by this (tests shorten them).
    static void setTimeScale(double scale);
    // Snack bars of `widget`'s window sit above `widget` while it is shown
    // (the call's controls along the bottom), never over it.
    static void keepClear(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackBarHost(QWidget* window);
    void place();

    // The lowest top edge of the shown widgets kept clear, in the window.
    int _bottomEdge() const;

    QWidget* _window;
    QList<QPointer<QWidget>> _keptClear;
    QPointer<SnackBar> _current;
    QTimer _timer;
};

// The alert: dark red, white text, 20 s; a "Dismiss" action unless one is
// given. `persistent` keeps it until closed or replaced.
struct SnackBarAlert {
    static SnackBar* show(QWidget* context, const QString& message,
                          std::optional<SnackBarAction> action = std::nullopt, const QString& link = {},
                          const QString& linkText = {}, bool showCloseIcon = false, bool persistent = false);
};

// The confirmation: light green, dark text, 4 s.
struct SnackBarInfo {
    static SnackBar* show(QWidget* context, const QString& message);
};

}  // namespace softdesk

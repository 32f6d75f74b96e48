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
    // `dock` (an empty box in a page's layout, such as the shell's above its
    // navigation bar) takes the height of the window's snack bar while it
    // is shown, and the bar lies on it: the page gives the bar its room
    // instead of the bar lying over the page's controls.
    static void setDock(QWidget* dock);
    // Marks `page` as a page of its own (a navigation tab): alerts shown
    // from inside it go with it. Routes of a navigator are pages already.
    static void markPage(QWidget* page);
    // `bar` goes when the page holding `context` is hidden or destroyed.
    void belongTo(SnackBar* bar, QWidget* context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackBarHost(QWidget* window);
    void place();

    // The lowest top edge of the shown widgets kept clear, in the window.
    int _bottomEdge() const;
    // The last dock given that is shown in the window; none when none is.
    QWidget* _shownDock() const;

    QWidget* _window;
    QList<QPointer<QWidget>> _keptClear;
    QList<QPointer<QWidget>> _docks;
    QPointer<SnackBar> _current;
    QPointer<QWidget> _currentPage;  // the page the current bar belongs to
    bool _placing = false;
    QTimer _timer;
};

// The alert: dark red, white text, 20 s; a "Dismiss" action unless one is
// given. `persistent` keeps it until closed or replaced. It belongs to the
// page of `context`: leaving that page takes it away.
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

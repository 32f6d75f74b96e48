#pragma once

#include <QPointer>
#include <QWidget>

namespace softdesk {

// A modal layer inside the window: a dimmed scrim over the whole window
// with one content widget, centred (a dialog) or along the bottom edge at
// its full width (a sheet). Everything under it is covered, so it takes all
// clicks; a click on the scrim closes it only when `dismissible`. Each
// overlay closes itself (close() or the scrim), never whatever happens to
// be on top, and says so with `closed` once. While open it holds the
// keyboard focus: Tab and Shift+Tab go round the controls of the top
// overlay only, and focus that lands under it (a control shown there, a
// rebuilt page) comes back. On close the focus goes back to what had it
// before, the control that opened the overlay. Esc closes the top overlay
// when that one is dismissible, as a click on its scrim would.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Placement { dialog, sheet };

    // Shown at once over the window of `context`; owns `content`.
    static ModalOverlay* open(QWidget* context, QWidget* content, Placement placement,
                              bool dismissible = false);

    QWidget* content() const { return _content; }
    Placement placement() const { return _placement; }
    bool isDismissible() const { return _dismissible; }
    void setDismissible(bool dismissible) { _dismissible = dismissible; }

    // The overlays open over the window of `context`, oldest first.
    static QList<ModalOverlay*> openOverlays(QWidget* context);

public slots:
    // Hides and deletes the overlay later; a second call does nothing.
    void close();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ModalOverlay(QWidget* window, QWidget* content, Placement placement, bool dismissible);
    void place();
    void takeFocus();
    // The controls inside that Tab stops at, in the window's focus order.
    QList<QWidget*> tabStops() const;
    // Moves the focus to the next (or previous) stop after `from`, going
    // round; to the overlay itself when it holds none.
    void cycleFocus(QWidget* from, bool next);
    void onFocusChanged(QWidget* now);
    // The focus back inside: where it last was, else the first stop.
    void refocus();
    QWidget* focusBackTarget() const;
    ModalOverlay* top() const;

    QWidget* _window;
    QWidget* _content;
    Placement _placement;
    bool _dismissible;
    bool _closing = false;
    // What had the focus before, and its parents: a control rebuilt while
    // the overlay was open hands the focus back to the nearest that is left.
    QList<QPointer<QWidget>> _focusBefore;
    // The last control inside that had the focus.
    QPointer<QWidget> _focusInside;
};

}  // namespace softdesk

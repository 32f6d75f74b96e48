#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>

#include <functional>
#include <memory>

namespace softdesk {

struct Route {
    QString name;
    QVariant arguments;
    QPointer<QWidget> page;
    // What had the keyboard focus when the route was pushed, then the last
    // control focused on the page under it (the focus may have been on a
    // bar that is gone by then): the first still on screen gets it back
    // when the route goes.
    QList<QPointer<QWidget>> focusBefore;
};

// Hears every change of a navigator's route stack.
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const Route& route, const Route* previous) = 0;
    virtual void didPop(const Route& route, const Route* previous) = 0;
    virtual void didRemove(const Route& route, const Route* previous) = 0;
};

// The process-wide record of the route history (the names from the bottom
// of the stack to the top), read by the shell.
class NavigationHistory : public NavigatorObserver {
public:
    static const std::shared_ptr<NavigationHistory>& instance();

    const QStringList& names() const { return _names; }
    QString top() const { return _names.isEmpty() ? QString() : _names.back(); }

    void didPush(const Route& route, const Route* previous) override;
    void didPop(const Route& route, const Route* previous) override;
    void didRemove(const Route& route, const Route* previous) override;

private:
    QStringList _names;
    QList<QPointer<QWidget>> _pages;
};

// A dialog or bottom sheet over the window: a dimmed barrier and the content.
class OverlayRoute : public QWidget {
    Q_OBJECT
public:
    enum class Kind { dialog, bottomSheet };

    OverlayRoute(Kind kind, QWidget* content, QWidget* window, bool barrierDismissible, int sheetHeight);

    Kind kind() const { return _kind; }
    QWidget* content() const { return _content; }
    // Closes it; closed() carries the result.
    void close(const QVariant& result = {});

signals:
    void closed(const QVariant& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();

    Kind _kind;
    QWidget* _content;
    QWidget* _window;
    bool _barrierDismissible;
    int _sheetHeight;
    bool _closed = false;
};

// Named routes over a stack of pages, with observers of the route history
// and the window's dialogs and bottom sheets.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(const QVariant& arguments)>;

    explicit Navigator(QWidget* parent = nullptr);

    // The navigator a widget stands in (or the one of its window).
    static Navigator* of(QWidget* widget);

    void setRoutes(QHash<QString, Builder> routes) { _routes = std::move(routes); }
    void addObserver(std::shared_ptr<NavigatorObserver> observer);
    void removeObserver(const std::shared_ptr<NavigatorObserver>& observer);

    // Pushes a named route; false for an unknown name.
    bool pushNamed(const QString& name, const QVariant& arguments = {});
    // Pushes a page built by the caller under a route name.
    void push(const QString& name, QWidget* page, const QVariant& arguments = {});
    // Pushes the named route and removes every route below it.
    bool pushNamedAndRemoveAll(const QString& name, const QVariant& arguments = {});
    bool canPop() const { return _stack.size() > 1; }
    void pop();
    // Removes exactly this route, wherever it is in the stack.
    void removeRoute(QWidget* page);

    const QList<Route>& history() const { return _stack; }
    QString currentRouteName() const { return _stack.isEmpty() ? QString() : _stack.back().name; }
    QWidget* currentPage() const { return _stack.isEmpty() ? nullptr : _stack.back().page.data(); }

    // A dialog centred over the window.
    OverlayRoute* showDialog(QWidget* content, bool barrierDismissible = true);
    // A sheet at the bottom of the window, `height` high (the modal height
    // of the styles by default).
    OverlayRoute* showBottomSheet(QWidget* content, int height = -1, bool barrierDismissible = true);
    QList<OverlayRoute*> overlays() const;
    // Closes everything over the pages: these overlays, the window's
    // ModalOverlays and pop-up menus, and (through overlaysClosed) the
    // drop-downs the pages draw inside the window.
    void closeOverlays();

    // A bar over every page (the navigator takes it as a child): while it
    // shows, the pages are laid out below it at its full width. One at a
    // time; a new one replaces the last, which stays with its owner.
    void setTopBar(QWidget* bar);
    QWidget* topBar() const { return _topBar; }

signals:
    void historyChanged();
    void overlaysClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTopBar();
    void showTop();
    void notify(const std::function<void(NavigatorObserver&)>& call);
    void dropPage(const Route& route);
    // Gives the focus back to what had it before `gone` was pushed, when
    // that is still on screen outside `gone`; else to the page's last one.
    void restoreFocus(const Route& gone);

    QHash<QString, Builder> _routes;
    QList<Route> _stack;
    QList<std::shared_ptr<NavigatorObserver>> _observers;
    QList<QPointer<OverlayRoute>> _overlays;
    QPointer<QWidget> _topBar;
};

}  // namespace softdesk

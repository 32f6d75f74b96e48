#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>

#include <functional>

namespace softdesk {

struct Route {
    QString name;
    QVariant arguments;
    QPointer<QWidget> page;
};

// Named routes over a stack of pages. Observers follow the route history
// through historyChanged().
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(const QVariant& arguments)>;

    explicit Navigator(QWidget* parent = nullptr);

    void setRoutes(QHash<QString, Builder> routes) { _routes = std::move(routes); }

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

signals:
    void historyChanged();

private:
    void showTop();

    QHash<QString, Builder> _routes;
    QList<Route> _stack;
};

}  // namespace softdesk

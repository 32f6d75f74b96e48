#include "ui/navigation/navigator.h"

namespace softdesk {

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {}

bool Navigator::pushNamed(const QString& name, const QVariant& arguments) {
    auto it = _routes.find(name);
    if (it == _routes.end()) return false;
    push(name, (*it)(arguments), arguments);
    return true;
}

void Navigator::push(const QString& name, QWidget* page, const QVariant& arguments) {
    addWidget(page);
    _stack.append(Route{name, arguments, page});
    showTop();
}

bool Navigator::pushNamedAndRemoveAll(const QString& name, const QVariant& arguments) {
    auto it = _routes.find(name);
    if (it == _routes.end()) return false;
    QWidget* page = (*it)(arguments);
    const QList<Route> old = std::exchange(_stack, {});
    addWidget(page);
    _stack.append(Route{name, arguments, page});
    setCurrentWidget(page);
    for (const Route& r : old) {
        if (r.page) {
            removeWidget(r.page);
            r.page->deleteLater();
        }
    }
    emit historyChanged();
    return true;
}

void Navigator::pop() {
    if (!canPop()) return;
    const Route top = _stack.takeLast();
    if (top.page) {
        removeWidget(top.page);
        top.page->deleteLater();
    }
    showTop();
}

void Navigator::removeRoute(QWidget* page) {
    for (qsizetype i = 0; i < _stack.size(); ++i) {
        if (_stack[i].page == page) {
            const Route r = _stack.takeAt(i);
            if (r.page) {
                removeWidget(r.page);
                r.page->deleteLater();
            }
            showTop();
            return;
        }
    }
}

void Navigator::showTop() {
    if (auto* page = currentPage()) setCurrentWidget(page);
    emit historyChanged();
}

}  // namespace softdesk

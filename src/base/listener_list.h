#pragma once

#include "base/app_logs.h"

#include <QList>

#include <memory>

namespace softdesk {

// Listener records of a service, in registration order. The owner keeps the
// record; the service holds a reference. Dispatch runs over a snapshot and
// guards each call, so a failing or removed listener never stops the others.
template <typename Listener>
class ListenerList {
public:
    using Ptr = std::shared_ptr<Listener>;

    void add(const Ptr& listener) {
        if (listener) _items.append(listener);
    }
    void remove(const Ptr& listener) {
        if (!listener) return;
        const auto idx = _items.indexOf(listener);
        if (idx >= 0) _items.removeAt(idx);
    }
    qsizetype size() const { return _items.size(); }
    bool contains(const Ptr& listener) const { return _items.contains(listener); }
    const QList<Ptr>& items() const { return _items; }

    // Calls call(listener) for each record; a failure is logged with `tag`.
    template <typename Call>
    void dispatch(const QString& tag, Call&& call) const {
        const QList<Ptr> snapshot = _items;
        for (const Ptr& listener : snapshot) {
            try {
                call(*listener);
            } catch (...) {
                log.e(tag, ErrorInfo::fromCurrentException());
            }
        }
    }

private:
    QList<Ptr> _items;
};

}  // namespace softdesk

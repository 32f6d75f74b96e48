#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace softdesk {

// An ordered list of update callbacks. A callback equals another only when
// both carry the same non-null identity (the same function bound to the same
// receiver); a callback made afresh by each caller never equals an earlier one.
template <typename T>
class CallbackStack {
public:
    using Callback = std::function<void(const T&)>;

    void push(Callback callback, const void* identity = nullptr) {
        if (identity) {
            for (const Entry& e : _entries) {
                if (e.identity == identity) return;
            }
        }
        _entries.push_back({std::move(callback), identity});
    }

    std::optional<Callback> pop() {
        if (_entries.empty()) return std::nullopt;
        Callback last = std::move(_entries.back().callback);
        _entries.pop_back();
        return last;
    }

    bool isEmpty() const { return _entries.empty(); }
    bool isNotEmpty() const { return !_entries.empty(); }
    std::size_t size() const { return _entries.size(); }

private:
    struct Entry {
        Callback callback;
        const void* identity;
    };
    std::vector<Entry> _entries;
};

}  // namespace softdesk

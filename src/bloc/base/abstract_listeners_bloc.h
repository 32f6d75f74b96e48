#pragma once

#include "bloc/base/base_bloc.h"

namespace softdesk {

// The frame of the controller chain. Each level registers its listener set
// in its own constructor (C++ dispatches no virtual call to a subclass
// during construction) and removes it in removeListeners(), which close()
// calls before the controller base closes. A controller that listens to
// more registers that in its own constructor and removes it in its
// removeListeners() override.
template <typename State>
class AbstractListenersBloc : public BaseBloc<State> {
public:
    AbstractListenersBloc(QString name, State initial)
        : BaseBloc<State>(std::move(name), std::move(initial)) {
        log.d(this->blocName() + ":constructor");
        log.d(this->blocName() + ":addListeners");
    }

    QCoro::Task<> close() override {
        log.d(this->blocName() + ":close");
        if (!_listenersRemoved) {
            _listenersRemoved = true;
            removeListeners();
        }
        auto closeTask = BaseBloc<State>::close();
        co_await std::move(closeTask);
    }

protected:
    virtual void removeListeners() { log.d(this->blocName() + ":removeListeners"); }
    // True once close() removed the listener sets; a level's destructor
    // removes its own record when the controller was never closed.
    bool listenersRemoved() const { return _listenersRemoved; }

private:
    bool _listenersRemoved = false;
};

}  // namespace softdesk

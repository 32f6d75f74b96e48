#pragma once

#include "services/storage/local_storage.h"

namespace softdesk {

// Base of the store data providers: one each over the process's one
// LocalStorage, the only code that talks to it.
class StoreDataProvider {
public:
    explicit StoreDataProvider(LocalStorage* localStorage) : _localStorage(localStorage) {}
    virtual ~StoreDataProvider() = default;

    LocalStorage* localStorage() const { return _localStorage; }

protected:
    // Starts a write nobody waits for; its failure is logged under `tag`.
    void startWrite(QCoro::Task<> write, const QString& tag);

    LocalStorage* _localStorage;
};

}  // namespace softdesk

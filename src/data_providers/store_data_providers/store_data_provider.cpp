#include "data_providers/store_data_providers/store_data_provider.h"

#include "base/app_logs.h"

namespace softdesk {

namespace {
QCoro::Task<> guarded(QCoro::Task<> write, QString tag) {
    try {
        co_await std::move(write);
    } catch (...) {
        log.e(tag, ErrorInfo::fromCurrentException());
    }
}
}  // namespace

void StoreDataProvider::startWrite(QCoro::Task<> write, const QString& tag) {
    // Dropped on purpose: QCoro tasks run eagerly and free themselves when
    // done; the store changed its in-memory copy before its first wait.
    guarded(std::move(write), tag);
}

}  // namespace softdesk

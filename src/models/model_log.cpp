/*
 * Passes model errors to a replaceable hook, or to qWarning while none is set.
 */
#include "models/model_log.h"

#include <QDebug>

namespace softdesk {

namespace {
ModelLogHook& hook() {
    // Created on first use, so call order doesn't matter.
    static ModelLogHook h;
    return h;
}
}  // namespace

void setModelLogHook(ModelLogHook h) { hook() = std::move(h); }

void modelLogError(const QString& tag, const QString& error) {
    if (hook()) {
        hook()(tag, error);
    } else {
        qWarning().noquote() << tag << error;
    }
}

}  // namespace softdesk

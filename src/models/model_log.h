#pragma once

#include <QString>

#include <functional>

namespace softdesk {

// The models sit below the application's log, so the few model functions
// that log (e.g. "Settings:fromBase64") report through this hook; start-up
// points it at the log. Unset, lines go to qWarning.
using ModelLogHook = std::function<void(const QString& tag, const QString& error)>;

void setModelLogHook(ModelLogHook hook);
void modelLogError(const QString& tag, const QString& error);

}  // namespace softdesk

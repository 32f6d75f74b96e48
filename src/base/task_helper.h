#pragma once

#include "base/app_logs.h"

#include <QCoroTask>

namespace softdesk {

// Starts a task nobody awaits. The coroutine keeps running after the call
// returns; an exception it ends with is logged under `tag` instead of being
// lost.
void startTask(QCoro::Task<> task, QString tag);

}  // namespace softdesk

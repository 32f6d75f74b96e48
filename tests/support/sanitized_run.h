#pragma once

// A test run under AddressSanitizer (scripts/sanitize.sh sets
// SOFTDESK_SANITIZER): the code runs several times slower, so waits for
// outcomes get longer. Rules under test (back-off times, "back within 5 s")
// keep their figures: scale only waits that bound how long an outcome may
// take on a loaded machine. No namespace, like local_service_process.h,
// so that any test can include it.

#include <QByteArray>
#include <QtGlobal>

// "address" (ASan and UBSan), "leaks" (the same with the leak check and
// full stack traces at each allocation), or empty for a normal build.
inline QByteArray sanitizedRun() { return qgetenv("SOFTDESK_SANITIZER"); }

inline int sanitizedWait(int ms) {
    const QByteArray run = sanitizedRun();
    if (run.isEmpty()) return ms;
    return ms * (run == "leaks" ? 6 : 3);
}

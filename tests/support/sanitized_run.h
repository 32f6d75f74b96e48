#pragma once

// A test run under AddressSanitizer (scripts/sanitize.sh sets
// SOFTDESK_SANITIZER): the code runs several times slower, so waits for
// outcomes get longer. Rules under test (back-off times, "back within 5 s")
// keep their figures: scale only waits that bound how long an outcome may
// take on a loaded machine.

#include <QByteArray>
#include <QtGlobal>

namespace softdesk::test {

// "address" (ASan and UBSan), "leaks" (the same with the leak check and
// full stack traces at each allocation), or empty for a normal build.
inline QByteArray sanitizerRun() { return qgetenv("SOFTDESK_SANITIZER"); }

inline int scaledWait(int ms) {
    const QByteArray run = sanitizerRun();
    if (run.isEmpty()) return ms;
    return ms * (run == "leaks" ? 6 : 3);
}

}  // namespace softdesk::test

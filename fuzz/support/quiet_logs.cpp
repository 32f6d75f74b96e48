// The application log for the fuzz targets: every entry is dropped. The
// real one needs the build-time settings and the error reports, and a log
// line per input would only slow the run.

#include "base/app_logs.h"

namespace softdesk {

ErrorInfo::ErrorInfo(const std::exception& error)
    : type("std::exception"), text(QString::fromUtf8(error.what())) {}

ErrorInfo ErrorInfo::fromCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        return ErrorInfo(e);
    } catch (...) {
        return ErrorInfo("unknown error");
    }
}

AppLogs::AppLogs() = default;
AppLogs::~AppLogs() = default;

AppLogs& AppLogs::instance() {
    static AppLogs logs;
    return logs;
}

QCoro::Task<bool> AppLogs::initialization() { co_return true; }

void AppLogs::d(const QString&, const ErrorInfo&) {}
void AppLogs::i(const QString&) {}
void AppLogs::w(const QString&, const ErrorInfo&) {}
void AppLogs::e(const QString&, const ErrorInfo&) {}

}  // namespace softdesk

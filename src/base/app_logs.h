#pragma once

#include "base/app.h"

#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace spdlog {
class logger;
}

namespace softdesk {

// An error attached to a log entry: its type (for the error-report filter)
// and its text.
struct ErrorInfo {
    QString type;
    QString text;

    ErrorInfo() = default;
    ErrorInfo(const std::exception& error);                                   // NOLINT: implicit on purpose
    ErrorInfo(const QString& errorText) : type("String"), text(errorText) {}  // NOLINT
    ErrorInfo(const char* errorText) : ErrorInfo(QString::fromUtf8(errorText)) {}  // NOLINT
    static ErrorInfo fromCurrentException();
    bool isEmpty() const { return type.isEmpty() && text.isEmpty(); }
};

enum class LogLevel { Trace, Debug, Info, Warning, Error, Fatal };

// The application's log. Before initialization() every entry goes to the
// developer console (stderr); afterwards through the writer, which writes
// nothing at all unless debug mode is on, and then every level to the console
// and to "appLogs.txt" in the documents folder.
class AppLogs : public App {
public:
    AppLogs();
    ~AppLogs() override;

    void d(const QString& message, const ErrorInfo& error = {});
    void i(const QString& message);
    void w(const QString& message, const ErrorInfo& error = {});
    void e(const QString& message, const ErrorInfo& error);

    QString logFilePath() const { return _logFilePath; }

    // Builds the writer: console always; with debug mode the file
    // "appLogs.txt" in `documentsDir` and the pass-everything filter.
    void initializeWriter(bool debugMode, const QString& documentsDir);

    // Sees every formatted line, written or not (tests read the log this way).
    void setTap(std::function<void(LogLevel, const QString&)> tap) { _tap = std::move(tap); }
    bool hasWriter() const { return _logger != nullptr; }

    // One line of the log: "[D] TIME: 2026-12-15T20:57:07.123 message",
    // plus "  ERROR: text" when an error is attached.
    static QString formatLine(LogLevel level, std::chrono::system_clock::time_point time,
                              const QString& message, const ErrorInfo& error);
    // The local time in ISO 8601 form: milliseconds, microseconds only when
    // not zero, no zone.
    static QString isoLocalTime(std::chrono::system_clock::time_point time);
    static QString levelLabel(LogLevel level);

    static AppLogs& instance();

protected:
    QCoro::Task<bool> initialization() override;
    QString serviceName() const override { return "AppLogs"; }

private:
    void write(LogLevel level, const QString& message, const ErrorInfo& error);
    static void sendToErrorReports(const ErrorInfo& error);

    std::shared_ptr<spdlog::logger> _logger;
    std::function<void(LogLevel, const QString&)> _tap;
    bool _passAll = false;
    QString _logFilePath;
};

// `log.d(...)` etc. from anywhere in the application. A stateless facade, so
// it is usable during static initialisation too.
struct AppLogsFacade {
    void d(const QString& message, const ErrorInfo& error = {}) const {
        AppLogs::instance().d(message, error);
    }
    void i(const QString& message) const { AppLogs::instance().i(message); }
    void w(const QString& message, const ErrorInfo& error = {}) const {
        AppLogs::instance().w(message, error);
    }
    void e(const QString& message, const ErrorInfo& error) const { AppLogs::instance().e(message, error); }
    QCoro::Task<> ensureInitialized() const { return AppLogs::instance().ensureInitialized(); }
    AppLogs& instance() const { return AppLogs::instance(); }
};

inline constexpr AppLogsFacade log{};

}  // namespace softdesk

/*
 * Formats log entries, sends them to stderr or the writer, and hands some errors to the error
 * reports. d, i, w and e all go through write, which picks the output. Until initializeWriter sets
 * the logger, w and e may also forward errors; afterwards they do not. initialization reads the
 * debug flag as it stands at that moment, so AppDebug has to load its file first.
 */
#include "base/app_logs.h"

#include "base/app_debug.h"
#include "base/error_reports.h"
#include "base/type_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdio>
#include <ctime>

namespace softdesk {

// typeid on a polymorphic reference gives the dynamic type, so a std::runtime_error is recorded
// under its own name and not as std::exception.
ErrorInfo::ErrorInfo(const std::exception& error)
    : type(demangledTypeName(typeid(error))), text(QString::fromUtf8(error.what())) {}

// Call this only while an exception is being handled: the bare throw raises it again to find its
// type, and with none active it ends the program.
ErrorInfo ErrorInfo::fromCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        return ErrorInfo(e);
    } catch (...) {
        ErrorInfo info;
        info.type = "Unknown";
        info.text = "unknown error";
        return info;
    }
}

AppLogs::AppLogs() = default;
AppLogs::~AppLogs() = default;

AppLogs& AppLogs::instance() {
    static AppLogs logs;
    return logs;
}

QString AppLogs::levelLabel(LogLevel level) {
    switch (level) {
    case LogLevel::Trace: return "[T]";
    case LogLevel::Debug: return "[D]";
    case LogLevel::Info: return "[I]";
    case LogLevel::Warning: return "[W]";
    case LogLevel::Error: return "[E]";
    case LogLevel::Fatal: return "[FATAL]";
    }
    return "[?]";
}

QString AppLogs::isoLocalTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    long long fraction = micros % 1000000;
    // Times before 1970 leave a negative remainder, so one second is borrowed. At -1 microsecond,
    // seconds 0 and fraction -1 become -1 and 999999.
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, fraction / 1000);
    QString out = QString::fromLatin1(buf);
    // A fraction of 123000 stays ".123", while 123456 becomes ".123456".
    if (fraction % 1000 != 0) out += QString::asprintf("%03lld", fraction % 1000);
    return out;
}

QString AppLogs::formatLine(LogLevel level, std::chrono::system_clock::time_point time,
                            const QString& message, const ErrorInfo& error) {
    QString line = levelLabel(level) + " TIME: " + isoLocalTime(time) + " " + message;
    if (!error.isEmpty()) line += "  ERROR: " + error.text;
    return line;
}

QCoro::Task<bool> AppLogs::initialization() {
    const bool debug = appDebug().debugMode();
    initializeWriter(debug,
                     debug ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : QString());
    d("AppLogs:initialization");
    co_return true;
}

void AppLogs::initializeWriter(bool debugMode, const QString& documentsDir) {
    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    QString path;
    if (debugMode) {
        if (documentsDir.isEmpty()) throw std::runtime_error("AppLogs: no documents folder");
        if (!QDir().mkpath(documentsDir)) {
            throw std::runtime_error("AppLogs: cannot create " + documentsDir.toStdString());
        }
        path = documentsDir + "/appLogs.txt";
        // Appends to (or creates) the file; throws when it cannot.
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.toStdString(), false));
    }
    auto logger = std::make_shared<spdlog::logger>("softdesk", sinks.begin(), sinks.end());
    // Lines arrive already formatted, so the pattern prints the text alone, without spdlog's own
    // time and level.
    logger->set_pattern("%v");
    logger->set_level(spdlog::level::trace);
    // Flushing after every entry keeps the last lines before a crash from being lost in a buffer.
    logger->flush_on(spdlog::level::trace);
    // The members change only after everything above has succeeded. If the folder or file fails, a
    // first call leaves the log writing to stderr.
    _passAll = debugMode;
    _logFilePath = path;
    _logger = logger;
}

void AppLogs::write(LogLevel level, const QString& message, const ErrorInfo& error) {
    const QString line = formatLine(level, std::chrono::system_clock::now(), message, error);
    // The tap comes before the filter below, so it also sees lines that are then dropped.
    if (_tap) _tap(level, line);
    if (!_logger) {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        return;
    }
    if (!_passAll) return;
    try {
        // Every entry is passed on at info level; its real level is already in the line's label.
        _logger->info(line.toStdString());
    } catch (...) {
        // The writer's outputs are its own concern: a failed write never reaches the caller.
    }
}

void AppLogs::d(const QString& message, const ErrorInfo& error) { write(LogLevel::Debug, message, error); }

void AppLogs::i(const QString& message) { write(LogLevel::Info, message, {}); }

void AppLogs::w(const QString& message, const ErrorInfo& error) {
    write(LogLevel::Warning, message, error);
    // A warning's error is reported only in debug mode. The flag is read through
    // AppDebug::instance() because appDebug() throws while the stage is not set, and a warning may
    // be logged that early.
    if (!_logger && !error.isEmpty() && AppDebug::instance().debugModeIfReady()) sendToErrorReports(error);
}

void AppLogs::e(const QString& message, const ErrorInfo& error) {
    write(LogLevel::Error, message, error);
    if (!_logger) sendToErrorReports(error);
}

void AppLogs::sendToErrorReports(const ErrorInfo& error) {
    if (ErrorReports::isReportable(error)) errorReports().captureException(error);
}

}  // namespace softdesk

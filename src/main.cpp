#include "app/notifications/windows_notifications_manager.h"
#include "base/app_config.h"
#include "base/app_logs.h"
#include "platform/termination_signals.h"
#include "root/bootstrap.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace softdesk {
namespace {

// Shows a start-up failure: always on stderr and in the log, and in a dialog
// where a display exists.
void reportStartupFailure(const ErrorInfo& error) {
    log.e("main: start-up failed", error);
    std::fprintf(stderr, "Vexmoor Softdesk could not start: %s\n", error.text.toUtf8().constData());
    if (QGuiApplication::platformName() != "offscreen" && QGuiApplication::platformName() != "minimal") {
        QMessageBox::critical(nullptr, "Vexmoor Softdesk",
                              QObject::tr("The application could not start.") + "\n\n" + error.text);
    }
}

std::shared_ptr<Application> gApplication;

QCoro::Task<> start() {
    try {
        auto bootstrapTask = bootstrap();
        gApplication = co_await std::move(bootstrapTask);
    } catch (...) {
        reportStartupFailure(ErrorInfo::fromCurrentException());
        QCoreApplication::exit(1);
    }
}

}  // namespace
}  // namespace softdesk

int main(int argc, char** argv) {
    using namespace softdesk;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexmoor-softdesk");
    QCoreApplication::setApplicationVersion(SOFTDESK_VERSION);
    QGuiApplication::setApplicationDisplayName("Vexmoor Softdesk");
    // The desktop entry names the windows' launcher; the icon is the one the
    // entry shows, compiled in so a copy in the build tree has it too.
    QGuiApplication::setDesktopFileName(WindowsNotificationsManager::kDesktopEntry);
    QGuiApplication::setWindowIcon(QIcon(":/assets/images/logo/app_icon.svg"));
    try {
        appConfig().ensureInitialized(std::make_unique<ProdStage>());
    } catch (...) {
        reportStartupFailure(ErrorInfo::fromCurrentException());
        return 1;
    }
    // A termination request ends the loop as a close would: the account is
    // unregistered and the instance socket removed on the way out.
    termination_signals::install();
    // Start-up runs inside the event loop, so a failure can end it.
    QTimer::singleShot(0, [] { softdesk::start(); });
    const int rc = app.exec();
    softdesk::gApplication.reset();
    return rc;
}

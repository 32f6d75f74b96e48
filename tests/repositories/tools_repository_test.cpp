// The phone's system tools on the desktop: every question and request is
// answered with none, through the one provider, each with its log lines.

#include "repositories/tools_repository.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QTest>

#include <functional>

using namespace softdesk;

namespace {

// Runs the task to its end and turns its answer into text, so that operations with different
// answer types fit one table. A held zero becomes "0", which stays distinct from "none".
template <typename T>
QString answer(QCoro::Task<std::optional<T>> task) {
    const std::optional<T> value = test::await(std::move(task));
    return value ? QString::number(*value) : QStringLiteral("none");
}

// Each operation by name, run to its end; "none" for no answer.
const QHash<QString, std::function<QString(ToolsRepository&)>>& operations() {
    // Built at the first call and kept for the process, so the returned reference stays valid. The
    // lambdas capture nothing and work on the repository they are given.
    static const QHash<QString, std::function<QString(ToolsRepository&)>> all = {
        {"checkNotificationChannelVisibility",
         [](ToolsRepository& r) { return answer(r.checkNotificationChannelVisibility()); }},
        {"checkLockScreenShowNotify",
         [](ToolsRepository& r) { return answer(r.checkLockScreenShowNotify()); }},
        {"checkIsNotificationsAllowed",
         [](ToolsRepository& r) { return answer(r.checkIsNotificationsAllowed()); }},
        {"checkIsFullScreenIntentsAllowed",
         [](ToolsRepository& r) { return answer(r.checkIsFullScreenIntentsAllowed()); }},
        {"checkLockScreenAllowPrivateNotify",
         [](ToolsRepository& r) { return answer(r.checkLockScreenAllowPrivateNotify()); }},
        {"setSensorOn", [](ToolsRepository& r) { return answer(r.setSensorOn()); }},
        {"setSensorOff", [](ToolsRepository& r) { return answer(r.setSensorOff()); }},
        {"requestNotificationsSettings",
         [](ToolsRepository& r) { return answer(r.requestNotificationsSettings()); }},
        {"requestUseFullScreen", [](ToolsRepository& r) { return answer(r.requestUseFullScreen()); }},
        {"switchToUseManualAudioSession",
         [](ToolsRepository& r) {
             // This operation's result is not read as an optional answer, so the text is fixed:
             // its row proves that the task ends and what it logs.
             test::await(r.switchToUseManualAudioSession());
             return QStringLiteral("none");
         }},
    };
    return all;
}

}  // namespace

class ToolsRepositoryTest : public QObject {
    Q_OBJECT
private slots:
    void answersNoneOnTheDesktop_data() {
        QTest::addColumn<QString>("operation");
        // A QHash has no defined key order; sorting keeps the rows in the same order from run to
        // run.
        QStringList names = operations().keys();
        names.sort();
        for (const QString& name : names)
            QTest::newRow(name.toUtf8().constData()) << name;
    }
    void answersNoneOnTheDesktop() {
        QFETCH(QString, operation);
        ToolsRepository repository;
        test::LogCapture logs;
        // The name comes from the table's own keys. One that is not in it would give an empty
        // std::function, and calling that throws std::bad_function_call.
        QCOMPARE(operations().value(operation)(repository), QStringLiteral("none"));
        // The lists must be equal, so the repository's line has to come before the provider's and
        // a third line fails the row.
        QCOMPARE(logs.lines(),
                 (QStringList{"[D] ToolsRepository:" + operation, "[D] ToolsDataProvider:" + operation}));
    }
};

SOFTDESK_TEST_MAIN(ToolsRepositoryTest)
#include "tools_repository_test.moc"

// The local store's part of a sign-in (not a test; run by hand):
//   store_benchmark [folder] [rounds=20]
// Signs a user in `rounds` times (AuthenticationRepository::authorization
// with a project that carries a cloud copy of the settings: the settings,
// the known cloud copy, the change mark, the account list and the user),
// each time into a fresh preference file in `folder` (a temporary folder by
// default), and prints per sign-in: the time the UI thread spent in the
// store (the call itself, the event-loop turns until nothing is pending and
// a last flush), and how many times the file was replaced (inotify).
// Meaningful on a slow file system: benchmarks/slow_store_benchmark.sh
// runs it on a loop device whose writes are throttled.

#include <QCoroTask>

#include "base/app_config.h"
#include "base/app_version.h"
#include "data_providers/api_data_providers/authentication_api_data_provider.h"
#include "data_providers/api_data_providers/google_sign_in_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "models/settings/settings.h"
#include "models/user/account.h"
#include "models/user/user.h"
#include "repositories/authentication_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/whole_file_writes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace softdesk;

namespace {

void awaitTask(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    auto running = wrapper();
    if (!done) loop.exec();
}

Account project() {
    Account a;
    a.id = 1001;
    a.sipForQvd = {QStringLiteral("101"), QStringLiteral("102")};
    Settings cloud = Settings::defaultState();
    cloud.applicationSettings.lang = QStringLiteral("ru");
    a.settings = std::make_shared<const Settings>(cloud);
    return a;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexmoor-softdesk-benchmark"));
    appConfig().ensureInitialized(std::make_unique<ProdStage>());
    awaitTask(appVersion().ensureInitialized());  // the API client names it
    QTemporaryDir temporary;
    const QString given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString folder = given.isEmpty() ? temporary.path() : given;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("preferences.json"));
    const QList<Account> accounts{project()};
    const User user = User::fromAccount(
        accounts.first(), AppStatus::online, QStringLiteral("demouser"), QStringLiteral("password"),
        QStringLiteral("sip-password"), QStringLiteral("101"), std::nullopt, std::nullopt,
        QStringLiteral("token"), false, false, std::nullopt, LoginType::credentials);

    std::vector<double> times;
    std::vector<double> blocked;
    int replaced = 0;
    bool allSaved = true;
    for (int round = 0; round < rounds; ++round) {
        QFile::remove(file);
        PreferencesLocalStorage storage(file);
        awaitTask(storage.init());
        UserDataProvider users(&storage);
        SettingsDataProvider settings(&storage);
        AuthenticationRepository repository(
            std::make_unique<AuthenticationAPIDataProvider>(), &settings, &users,
            std::make_unique<GoogleSignInDataProvider>([](const QUrl&) { return false; }));
        test::WholeFileWrites counter(folder);
        QElapsedTimer clock;
        clock.start();
        allSaved = repository.authorization(user, accounts) && allSaved;
        const double call = clock.nsecsElapsed() / 1e6;
        // The turns of the loop that follow, until the store has written.
        QCoreApplication::processEvents();
        allSaved = storage.flush() && allSaved;
        times.push_back(clock.nsecsElapsed() / 1e6);
        blocked.push_back(call);
        replaced += counter.seen();
    }
    std::printf("store_benchmark: %d sign-ins into %s\n", rounds, qPrintable(folder));
    std::printf("  store time per sign-in: median %.1f ms, max %.1f ms (the call itself: median %.1f ms)\n",
                median(times), *std::max_element(times.begin(), times.end()), median(blocked));
    std::printf("  file written per sign-in: %.1f\n", double(replaced) / rounds);
    std::printf("  every sign-in saved: %s\n", allSaved ? "yes" : "NO");
    return allSaved ? 0 : 1;
}

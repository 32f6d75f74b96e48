// The messenger dialog list with a large list of open dialogs (not a test;
// run by hand):
//
//   QT_QPA_PLATFORM=offscreen messenger_list_benchmark [dialogs=10000] [rounds=3]
//
// The page body in a 320x568 window over its controller, which gets the
// list as the shell hands it on after a push (no request). Timed, each
// round in a fresh window: from the list given to the controller until the
// window has painted it (to show), a jump to the list's end with a repaint
// (to scroll), and the window widened to 600x800 with a repaint (to lay
// out again). Memory: the process's resident size once the list is shown,
// less what it was before the window was made, and the peak.

#include "base/app_config.h"
#include "base/app_version.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_view_widget.h"
#include "data_providers/api_data_providers/tbx_api_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/user_repository.h"
#include "support/memory_storage.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace softdesk;

namespace {

std::vector<MessengerDialog> dialogs(int count) {
    static const char* const kChannels[] = {"telegram", "viber", "chat", "telnyx", "facebook"};
    std::vector<MessengerDialog> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        MessengerDialog d;
        d.id = QStringLiteral("d-%1").arg(i);
        d.externalChatId = "ext-" + d.id;
        d.userName = QStringLiteral("Client %1").arg(i);
        d.integrationName = QString::fromLatin1(kChannels[i % 5]);
        d.googleClientId = QStringLiteral("GA1.2.%1.1").arg(i);
        d.fio = i % 3 == 0 ? QStringLiteral("Olena Petrenko %1").arg(i) : QString();
        d.phone = QStringLiteral("38050%1").arg(1000000 + i);
        // Short and long last messages, one line and two.
        d.lastMessage = i % 2 == 0 ? QStringLiteral("Is my order on its way? #%1").arg(i)
                                   : QStringLiteral("Where is my parcel? ").repeated(1 + i % 7);
        d.direction = i % 4 == 0 ? MessengerDialogChatMessageDirection::fromManager
                                 : MessengerDialogChatMessageDirection::fromClient;
        out.push_back(std::move(d));
    }
    return out;
}

long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    appConfig().ensureInitialized(std::make_unique<ProdStage>());
    (void)QCoro::waitFor(appVersion().ensureInitialized());
    // The one record the controller reads: a manager with a messenger id.
    test::MemoryStorage storage;
    UserDataProvider users(&storage);
    User user;
    user.id = 1001;
    user.username = QStringLiteral("demouser");
    user.tarnId = QStringLiteral("9101");
    users.setUser(user);
    UserRepository userRepository(&users,
                                  std::make_unique<TBXAPIDataProvider>(std::make_unique<ApiClient>()));
    const std::vector<MessengerDialog> list = dialogs(count);

    std::vector<double> show, scroll, relayout;
    long rssGrowth = 0;
    for (int round = 0; round < rounds; ++round) {
        const long before = statusKb("VmRSS:");
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        MessengerBloc bloc(&userRepository, nullptr, nullptr, nullptr);
        auto* body = new MessengerViewWidget(&bloc, nullptr);
        layout->addWidget(body);
        window->resize(320, 568);
        DisplayMetrics::instance().setWindow(window.get());
        window->show();
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        bloc.add(MessengerLoadEvent{list, 1});
        while (body->rows().isEmpty())
            QCoreApplication::processEvents();
        window->repaint();
        show.push_back(timer.nsecsElapsed() / 1e6);
        rssGrowth = statusKb("VmRSS:") - before;

        auto* area = body->findChild<QAbstractScrollArea*>(QStringLiteral("MessengerDialogList"));
        timer.restart();
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        window->repaint();
        scroll.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        window->resize(600, 800);
        QCoreApplication::processEvents();
        window->repaint();
        relayout.push_back(timer.nsecsElapsed() / 1e6);

        std::printf(
            "round %d: show %.0f ms, scroll to the end %.1f ms, resize %.0f ms, rows made %lld, "
            "resident +%ld MB\n",
            round + 1, show.back(), scroll.back(), relayout.back(),
            static_cast<long long>(body->rows().size()), rssGrowth / 1024);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)QCoro::waitFor(bloc.close());
    }
    std::printf(
        "%d dialogs, median of %d: show %.0f ms, scroll %.1f ms, resize %.0f ms; "
        "resident +%ld MB (last round), peak %ld MB\n",
        count, rounds, median(show), median(scroll), median(relayout), rssGrowth / 1024,
        statusKb("VmHWM:") / 1024);
    return 0;
}

// The chat view with a long conversation (not a test; run by hand):
//
//   QT_QPA_PLATFORM=offscreen chat_view_benchmark [rounds=5] [messages=1000]
//
// (a) open: the view built with 1,000 messages, shown in a 600x800 window
//     and drawn once (what a chat page does when its history arrives);
// (b) scroll: from the newest message to the oldest and back in steps of
//     a wheel notch (120 px), each step's synchronous repaint timed (one
//     frame each);
// (c) push: setMessages with 1,001 messages (one new message arrived) and
//     the repaint that follows.
// Every round makes a new window. Prints the median and the maximum of
// each, wall and thread CPU time, in milliseconds.

#include "bloc/messenger/chat_message_list_widget.h"
#include "bloc/messenger/chat_view.h"
#include "ui/painting/styles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace softdesk;

namespace {

double chatBenchCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall time and the thread's CPU time of a step: on a loaded machine the
// wall figure includes the time other processes had the CPU.
struct ChatBenchTimer {
    QElapsedTimer wall;
    double cpuStart = chatBenchCpuMs();
    ChatBenchTimer() { wall.start(); }
};

struct ChatBenchFigures {
    std::vector<double> wall, cpu;
    void add(const ChatBenchTimer& t) {
        wall.push_back(double(t.wall.nsecsElapsed()) / 1e6);
        cpu.push_back(chatBenchCpuMs() - t.cpuStart);
    }
    void print(const char* what) {
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("%-44s n=%-5zu wall median %7.2f max %7.2f | cpu median %7.2f max %7.2f ms\n", what,
                    wall.size(), wall[wall.size() / 2], wall.back(), cpu[cpu.size() / 2], cpu.back());
    }
};

// Texts of one to several lines, as a real conversation has.
QList<ChatMessage> chatBenchMessages(int count, const ChatUserPtr& manager, const ChatUserPtr& client) {
    static const QStringList words{"order", "delivery", "tomorrow", "thank", "you", "please", "call",
                                   "me",    "back",     "price",    "of",    "the", "item",   "#1042"};
    QList<ChatMessage> out;
    const QDateTime start = QDateTime::currentDateTime().addDays(-30);
    for (int i = count - 1; i >= 0; --i) {
        QStringList text;
        for (int w = 0; w < 3 + (i * 7) % 40; ++w)
            text << words[(i + w) % words.size()];
        out << ChatMessage{(i / 2) % 3 ? client : manager, start.addSecs(qint64(i) * 2400), text.join(' ')};
    }
    return out;
}

// What one turn of the event loop does after a change: the posted events
// (layouts, polish) and the window drawn.
void chatBenchSettle(QWidget* window) {
    QCoreApplication::sendPostedEvents();
    window->repaint();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;

    const ChatUserPtr manager = makeChatUser("9101", "Manager");
    const ChatUserPtr client = makeChatUser("client-1", "Olena");
    const QList<ChatMessage> messages = chatBenchMessages(count, manager, client);
    QList<ChatMessage> pushed = messages;
    pushed.prepend(ChatMessage{client, QDateTime::currentDateTime(), "one more question about the order"});

    ChatBenchFigures open, scroll, push;
    for (int round = 0; round < rounds; ++round) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(600, 800);
        DisplayMetrics::instance().setWindow(&window);
        window.show();
        // Mapped: until the platform has exposed it, a repaint draws nothing.
        while (!window.testAttribute(Qt::WA_Mapped))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        chatBenchSettle(&window);

        ChatBenchTimer t;
        auto* view = new ChatView(manager, messages, {}, false);
        layout->addWidget(view);
        chatBenchSettle(&window);
        open.add(t);

        QScrollBar* bar = view->messageList()->verticalScrollBar();
        const auto step = [&](int value) {
            ChatBenchTimer s;
            bar->setValue(value);
            window.repaint();
            scroll.add(s);
        };
        for (int v = bar->maximum(); v > 0; v -= 120)
            step(v - 120);
        for (int v = 0; v < bar->maximum(); v += 120)
            step(v + 120);

        ChatBenchTimer p;
        view->setMessages(pushed);
        chatBenchSettle(&window);
        push.add(p);
        if (view->messageList()->count() != count + 1 || !view->messageList()->isAtNewest()) {
            std::fprintf(stderr, "the pushed message is not shown at the bottom\n");
            return 1;
        }
        DisplayMetrics::instance().setWindow(nullptr);
    }
    std::printf("%d messages, window 600x800, %d rounds\n", count, rounds);
    open.print("(a) build + show + first paint");
    scroll.print("(b) scroll step 120 px + repaint");
    push.print("(c) setMessages with one more + repaint");
    return 0;
}

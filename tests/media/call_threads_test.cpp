// A pipeline whose bus hands its new tasks to the own-thread pool: every
// streaming thread is made for its task and is gone once the pipeline is
// down, a pause on the way included; GStreamer's shared pool would keep
// them for the next pipeline.

#include "media/call_threads.h"
#include "media/gst_support.h"
#include "support/process_status.h"

#include <QDir>
#include <QFile>
#include <QTest>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace softdesk::media {
namespace {

// The ids of the process's threads; with `streamingOnly`, of those a task
// runs on now (GStreamer names them after the task's pad, "queue0:src").
// Other threads come and go on their own: GStreamer's clock, GLib's
// shared pool ("pool-..."), whose idle threads leave after a while.
QStringList threadIds(bool streamingOnly = false) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    QStringList ids;
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (!streamingOnly || (comm.open(QIODevice::ReadOnly) && comm.readAll().contains(':'))) ids << id;
    }
    return ids;
}

GstBusSyncReply adopt(GstBus*, GstMessage* message, gpointer) {
    adoptNewStreamingTask(message);
    return GST_BUS_PASS;
}

// A pipeline from its description, its streaming threads adopted.
GstElement* launch(const char* description) {
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description, &error);
    if (error) g_error_free(error);
    if (!pipeline) return nullptr;
    GstRef<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline)));
    gst_bus_set_sync_handler(bus.get(), &adopt, nullptr, nullptr);
    return pipeline;
}

// A live tone through two queues: three streaming tasks.
GstElement* makePipeline() {
    return launch(
        "audiotestsrc is-live=true samplesperbuffer=480 ! queue name=first ! queue ! fakesink sync=false");
}

// glibc's heaps (arenas), the main one included.
int heapCount() {
    int heaps = 0;
#ifdef __GLIBC__
    char* info = nullptr;
    size_t size = 0;
    if (FILE* out = open_memstream(&info, &size)) {
        malloc_info(0, out);
        std::fclose(out);
        for (const char* at = info; (at = std::strstr(at, "<heap nr=")); ++at)
            ++heaps;
        std::free(info);
    }
#endif
    return heaps;
}

// Threads that allocate and then wait, as the toolkit's do in the
// application long before its first call (its event and D-Bus threads).
class EarlyThreads {
public:
    explicit EarlyThreads(int count) {
        for (int i = 0; i < count; ++i)
            _threads.emplace_back([this] {
                std::vector<char> block(4096, 1);
                std::unique_lock<std::mutex> held(_lock);
                ++_started;
                _changed.notify_all();
                _changed.wait(held, [this] { return _done; });
            });
        std::unique_lock<std::mutex> held(_lock);
        _changed.wait(held, [this, count] { return _started == count; });
    }
    ~EarlyThreads() {
        {
            std::lock_guard<std::mutex> held(_lock);
            _done = true;
        }
        _changed.notify_all();
        for (auto& t : _threads)
            t.join();
    }

private:
    std::mutex _lock;
    std::condition_variable _changed;
    int _started = 0;
    bool _done = false;
    std::vector<std::thread> _threads;
};

// A call's send and receive work in small: three streaming tasks.
GstElement* makeCallLikePipeline() {
    return launch(
        "audiotestsrc is-live=true samplesperbuffer=960 wave=sine-table ! opusenc ! rtpopuspay ! queue ! "
        "rtpopusdepay ! opusdec ! queue ! fakesink sync=false");
}

}  // namespace

class CallThreadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Before anything of the media library runs, as in the application.
        _early = std::make_unique<EarlyThreads>(12);
        ensureGstInitialized();
    }

    void cleanupTestCase() { _early.reset(); }

    // Rounds of five calls at once: the streaming threads share a couple of
    // heaps, however many threads the process had before, so what a round
    // freed is there for the next and the process does not grow round by
    // round.
    void roundsOfCallsShareFewHeaps() {
        constexpr int kRounds = 4, kAtOnce = 5;
        long afterSecond = -1;
        for (int round = 1; round <= kRounds; ++round) {
            std::vector<GstElement*> pipelines;
            for (int i = 0; i < kAtOnce; ++i) {
                GstElement* pipeline = makeCallLikePipeline();
                QVERIFY(pipeline);
                pipelines.push_back(pipeline);
                QVERIFY(gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);
            }
            QTest::qWait(400);
            for (GstElement* pipeline : pipelines) {
                gst_element_set_state(pipeline, GST_STATE_NULL);
                gst_object_unref(pipeline);
            }
#ifdef __GLIBC__
            malloc_trim(0);
#endif
            const long anonymous = softdesk::test::anonymousKiB();
            qInfo("round %d: %d heaps, anonymous memory %ld KiB", round, heapCount(), anonymous);
            QVERIFY2(heapCount() <= 2, qPrintable(QStringLiteral("%1 heaps").arg(heapCount())));
            if (round == 2) afterSecond = anonymous;
            if (round > 2)
                QVERIFY2(
                    anonymous - afterSecond <= 2048,
                    qPrintable(
                        QStringLiteral("round %1 grew by %2 KiB").arg(round).arg(anonymous - afterSecond)));
        }
    }

    void threadsEndWithThePipeline() {
        QStringList lastRound;
        for (int round = 0; round < 3; ++round) {
            GstElement* pipeline = makePipeline();
            QVERIFY(pipeline);
            QVERIFY(gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);
            QTRY_VERIFY_WITH_TIMEOUT(threadIds(true).size() >= 3, 20000);
            const QStringList streaming = threadIds(true);
            // Made for this pipeline's tasks: none is a thread of the last.
            for (const QString& id : streaming)
                QVERIFY2(!lastRound.contains(id), qPrintable(QStringLiteral("thread %1 again").arg(id)));
            lastRound = streaming;
            // A pause on the way keeps the tasks, as ever.
            gst_element_set_state(pipeline, GST_STATE_PAUSED);
            gst_element_get_state(pipeline, nullptr, nullptr, GST_CLOCK_TIME_NONE);
            gst_element_set_state(pipeline, GST_STATE_PLAYING);
            QTest::qWait(50);
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
            // Each streaming thread has ended, not gone back to a pool. (A
            // joined thread has returned, but the kernel drops it from the
            // task list a moment later: under load, visibly later.)
            auto left = [&] {
                QStringList alive = threadIds();
                alive.removeIf([&](const QString& id) { return !streaming.contains(id); });
                return alive;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(left().isEmpty(), qPrintable(left().join(',')), 20000);
        }
    }

    void tasksRunOnTheOwnPool() {
        GstElement* pipeline = makePipeline();
        QVERIFY(pipeline);
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        gst_element_get_state(pipeline, nullptr, nullptr, GST_CLOCK_TIME_NONE);
        GstRef<GstElement> queue(gst_bin_get_by_name(GST_BIN(pipeline), "first"));
        QVERIFY(queue);
        GstRef<GstPad> src(gst_element_get_static_pad(queue.get(), "src"));
        GST_OBJECT_LOCK(src.get());
        GstTask* task = GST_PAD_TASK(src.get());
        GstTaskPool* pool = task ? gst_task_get_pool(task) : nullptr;
        GST_OBJECT_UNLOCK(src.get());
        QCOMPARE(pool, ownThreadTaskPool());
        if (pool) gst_object_unref(pool);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }

private:
    std::unique_ptr<EarlyThreads> _early;
};

}  // namespace softdesk::media

QTEST_GUILESS_MAIN(softdesk::media::CallThreadsTest)
#include "call_threads_test.moc"

// A pipeline whose bus hands its new tasks to the own-thread pool: every
// streaming thread is made for its task and is gone once the pipeline is
// down, a pause on the way included; GStreamer's shared pool would keep
// them for the next pipeline.

#include "media/call_threads.h"
#include "media/gst_support.h"

#include <QDir>
#include <QTest>

namespace softdesk::media {
namespace {

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

GstBusSyncReply adopt(GstBus*, GstMessage* message, gpointer) {
    adoptNewStreamingTask(message);
    return GST_BUS_PASS;
}

// A live tone through two queues: three streaming tasks.
GstElement* makePipeline() {
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "audiotestsrc is-live=true samplesperbuffer=480 ! queue name=first ! queue ! fakesink sync=false",
        &error);
    if (error) g_error_free(error);
    if (!pipeline) return nullptr;
    GstRef<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline)));
    gst_bus_set_sync_handler(bus.get(), &adopt, nullptr, nullptr);
    return pipeline;
}

}  // namespace

class CallThreadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ensureGstInitialized(); }

    void threadsEndWithThePipeline() {
        // The first round may start the one thread of GStreamer's clock.
        const int initial = threadCount();
        int before = initial;
        for (int round = 0; round < 3; ++round) {
            if (round == 1) {
                // A joined thread has returned, but the kernel drops it from
                // the task list a moment later (under load, visibly later).
                QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= initial + 1, 20000);
                before = threadCount();
            }
            GstElement* pipeline = makePipeline();
            QVERIFY(pipeline);
            QVERIFY(gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);
            QTRY_VERIFY_WITH_TIMEOUT(threadCount() >= before + 3, 20000);
            // A pause on the way keeps the tasks, as ever.
            gst_element_set_state(pipeline, GST_STATE_PAUSED);
            gst_element_get_state(pipeline, nullptr, nullptr, GST_CLOCK_TIME_NONE);
            gst_element_set_state(pipeline, GST_STATE_PLAYING);
            QTest::qWait(50);
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
            if (round > 0) QTRY_COMPARE_WITH_TIMEOUT(threadCount(), before, 20000);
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
};

}  // namespace softdesk::media

QTEST_GUILESS_MAIN(softdesk::media::CallThreadsTest)
#include "call_threads_test.moc"

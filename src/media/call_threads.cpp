/*
 * Gives GStreamer streaming tasks a thread each instead of a shared, reused one. A pipeline's
 * synchronous bus handler passes its messages to adoptNewStreamingTask(), which sets the pool on a
 * newly created task; GStreamer then calls the pool's push, and later join or dispose_handle, with
 * the GThread as the handle.
 */
#include "media/call_threads.h"

#include "media/gst_support.h"

namespace {

struct SoftdeskTaskPool {
    GstTaskPool parent;
};

struct SoftdeskTaskPoolClass {
    GstTaskPoolClass parent_class;
};

G_DEFINE_TYPE(SoftdeskTaskPool, softdesk_task_pool, GST_TYPE_TASK_POOL)

struct TaskStart {
    GstTaskPoolFunction function;
    gpointer data;
};

gpointer runTask(gpointer start) {
    const TaskStart task = *static_cast<TaskStart*>(start);
    // Freed before the task runs, because the function may go on for the whole life of the stream.
    delete static_cast<TaskStart*>(start);
    task.function(task.data);
    return nullptr;
}

gpointer pushTask(GstTaskPool*, GstTaskPoolFunction function, gpointer data, GError** error) {
    auto* start = new TaskStart{function, data};
    GThread* thread = g_thread_try_new("gst-task", &runTask, start, error);
    // When no thread starts, runTask never gets to free this; the null return and the filled error
    // tell the caller.
    if (!thread) delete start;
    return thread;
}

// A task is joined once it has stopped; its thread has returned or is about
// to.
void joinTask(GstTaskPool*, gpointer id) {
    // Joining also drops the thread's reference, so a handle goes either here or to disposeTask,
    // not to both.
    if (id) g_thread_join(static_cast<GThread*>(id));
}

void disposeTask(GstTaskPool*, gpointer id) {
    if (id) g_thread_unref(static_cast<GThread*>(id));
}

void softdesk_task_pool_class_init(SoftdeskTaskPoolClass* klass) {
    GstTaskPoolClass* pool = GST_TASK_POOL_CLASS(klass);
    // No shared threads to prepare or clean up.
    pool->prepare = [](GstTaskPool*, GError**) {};
    pool->cleanup = [](GstTaskPool*) {};
    pool->push = &pushTask;
    pool->join = &joinTask;
    pool->dispose_handle = &disposeTask;
}

void softdesk_task_pool_init(SoftdeskTaskPool*) {}

}  // namespace

namespace softdesk::media {

GstTaskPool* ownThreadTaskPool() {
    static GstTaskPool* pool = [] {
        ensureGstInitialized();
        auto* p = static_cast<GstTaskPool*>(g_object_new(softdesk_task_pool_get_type(), nullptr));
        // A new GstObject has a floating reference; sinking it makes the static pointer the owner.
        gst_object_ref_sink(p);
        return p;
    }();
    return pool;
}

void adoptNewStreamingTask(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STREAM_STATUS) return;
    GstStreamStatusType type = GST_STREAM_STATUS_TYPE_CREATE;
    GstElement* owner = nullptr;
    gst_message_parse_stream_status(message, &type, &owner);
    // At CREATE the task has no thread yet, so the pool can still be changed.
    if (type != GST_STREAM_STATUS_TYPE_CREATE) return;
    const GValue* object = gst_message_get_stream_status_object(message);
    if (!object || !G_VALUE_HOLDS(object, GST_TYPE_TASK)) return;
    if (auto* task = GST_TASK(g_value_get_object(object))) gst_task_set_pool(task, ownThreadTaskPool());
}

}  // namespace softdesk::media

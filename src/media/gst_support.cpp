#include "media/gst_support.h"

#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

#ifdef __GLIBC__
// Every call starts a dozen streaming threads. glibc gives new threads new
// heaps (up to eight per core) and keeps what they freed, so rounds of calls
// would grow the process round by round; a small fixed number of heaps keeps
// it flat. It is set before main: glibc fixes its limit for good once a
// ninth heap exists, and the toolkit's threads make theirs long before the
// first call. MALLOC_ARENA_MAX still wins.
[[maybe_unused]] const bool kGstSupportHeapsCapped = [] {
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
    return true;
}();
#endif

}  // namespace

namespace softdesk::media {

namespace {
std::atomic<bool> gGstReady{false};
}  // namespace

bool gstReady() { return gGstReady.load(); }

void ensureGstInitialized() {
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        gGstReady = true;
    });
}

void initializeGstInBackground() {
    // Joined at exit: the process never ends inside gst_init.
    struct Worker {
        std::thread thread{&ensureGstInitialized};
        ~Worker() {
            if (thread.joinable()) thread.join();
        }
    };
    static Worker worker;
}

GstElement* makeElement(const char* factory, const QString& name) {
    ensureGstInitialized();
    const QByteArray utf8 = name.toUtf8();
    GstElement* element = gst_element_factory_make(factory, name.isEmpty() ? nullptr : utf8.constData());
    if (!element) throw std::runtime_error(std::string("GStreamer element missing: ") + factory);
    return element;
}

bool setPropertyIfExists(gpointer object, const char* property, const GValue* value) {
    if (!object || !g_object_class_find_property(G_OBJECT_GET_CLASS(object), property)) return false;
    g_object_set_property(G_OBJECT(object), property, value);
    return true;
}

void setBoolIfExists(gpointer object, const char* property, bool value) {
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_BOOLEAN);
    g_value_set_boolean(&v, value);
    setPropertyIfExists(object, property, &v);
    g_value_unset(&v);
}

}  // namespace softdesk::media

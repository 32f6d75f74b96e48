/*
 * Finds latency queries that nobody freed and frees them. A probe on the source pad lists each new
 * latency query and attaches a marker to it, whose destroy function sets the entry's freed flag.
 * reclaim() then releases the unflagged ones, so it must run after the streaming threads have
 * ended. The probe takes no reference, so watching does not prolong a query's life.
 */
#include "media/latency_query_reclaimer.h"

#include <gst/gst.h>

#include <QLoggingCategory>

#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcLatencyQueries, "softdesk.media.session")

namespace softdesk::media {

struct LatencyQueryReclaimer::Entry {
    GstQuery* query = nullptr;
    bool freed = false;  // under Watch::mutex
};

// Shared by the reclaimer, its pad probe and every watched query, so a
// query freed late (or a probe removed late) never reaches a dead object.
struct LatencyQueryReclaimer::Watch {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
};

namespace {

GQuark latencyReclaimerQuark() {
    static const GQuark quark = g_quark_from_static_string("softdesk-latency-query");
    return quark;
}

}  // namespace

LatencyQueryReclaimer::~LatencyQueryReclaimer() = default;

void LatencyQueryReclaimer::watch(GstElement* element) {
    if (!element) return;
    if (!_watch) _watch = std::make_shared<Watch>();
    GstPad* pad = gst_element_get_static_pad(element, "src");
    if (!pad) return;
    struct Marker {
        std::shared_ptr<Watch> watch;
        std::shared_ptr<Entry> entry;
    };
    gst_pad_add_probe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_QUERY_UPSTREAM | GST_PAD_PROBE_TYPE_PUSH),
        [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
            GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
            if (!query || GST_QUERY_TYPE(query) != GST_QUERY_LATENCY) return GST_PAD_PROBE_OK;
            GstMiniObject* object = GST_MINI_OBJECT(query);
            // A query that passes again already has its marker. Attaching a second would destroy
            // the first and flag its entry as freed while the query still lives.
            if (gst_mini_object_get_qdata(object, latencyReclaimerQuark())) return GST_PAD_PROBE_OK;
            const auto& watch = *static_cast<std::shared_ptr<Watch>*>(data);
            auto entry = std::make_shared<Entry>();
            entry->query = query;
            {
                std::lock_guard lock(watch->mutex);
                watch->entries.push_back(entry);
            }
            // Called when the query is freed, by whoever frees it.
            gst_mini_object_set_qdata(object, latencyReclaimerQuark(), new Marker{watch, entry},
                                      [](gpointer marker) {
                                          auto* m = static_cast<Marker*>(marker);
                                          {
                                              std::lock_guard lock(m->watch->mutex);
                                              m->entry->freed = true;
                                          }
                                          delete m;
                                      });
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<Watch>(_watch),
        [](gpointer data) { delete static_cast<std::shared_ptr<Watch>*>(data); });
    gst_object_unref(pad);
}

// If three queries passed and one was freed by its owner, this frees two and returns 2; a second
// call returns 0 unless new ones have passed.
int LatencyQueryReclaimer::reclaim() {
    if (!_watch) return 0;
    std::vector<GstQuery*> alive;
    {
        std::lock_guard lock(_watch->mutex);
        for (const auto& entry : _watch->entries)
            if (!entry->freed) alive.push_back(entry->query);
        _watch->entries.clear();
    }
    // Has to happen outside the lock: the last unref runs the marker's destroy function, which
    // takes the same mutex and would deadlock.
    for (GstQuery* query : alive)
        gst_query_unref(query);
    qCDebug(lcLatencyQueries) << "LatencyQueryReclaimer:reclaim" << alive.size();
    return int(alive.size());
}

}  // namespace softdesk::media

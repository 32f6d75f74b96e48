#pragma once

// webrtcechoprobe (gst-plugins-bad 1.22) makes a latency query for every
// LATENCY event it is sent and never frees it: a few hundred bytes per
// pipeline, so a day of calls grows by them. The reclaimer watches the
// latency queries that pass the probe's source pad and, once the pipeline is
// down, frees those nobody freed. A query freed by its owner is only
// forgotten, so a fixed plugin costs nothing.

#include <memory>

typedef struct _GstElement GstElement;

namespace softdesk::media {

class LatencyQueryReclaimer {
public:
    LatencyQueryReclaimer() = default;
    LatencyQueryReclaimer(const LatencyQueryReclaimer&) = delete;
    LatencyQueryReclaimer& operator=(const LatencyQueryReclaimer&) = delete;
    ~LatencyQueryReclaimer();

    // Watches the latency queries that reach `element`'s "src" pad.
    void watch(GstElement* element);
    // Frees the watched queries still alive and returns how many. Call only
    // when no streaming thread runs (the pipeline in NULL): a query alive
    // then has no owner left.
    int reclaim();

private:
    struct Entry;
    struct Watch;
    std::shared_ptr<Watch> _watch;
};

}  // namespace softdesk::media

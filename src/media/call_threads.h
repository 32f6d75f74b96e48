#pragma once

// Streaming threads a call owns.
//
// GStreamer runs every streaming task on a thread of one process-wide pool:
// a thread that served one call serves the next and keeps the per-thread
// caches it built up (glibc's tcache, GLib's slice magazines). Over a day of
// calls a dozen such threads fill those caches, megabytes nobody uses. The
// pool here starts a thread for each task and lets it end with the task, so
// a call's threads, and what they cached, go with the call.

typedef struct _GstMessage GstMessage;
typedef struct _GstTaskPool GstTaskPool;

namespace softdesk::media {

// The pool (one per process, never freed).
GstTaskPool* ownThreadTaskPool();

// For a pipeline's synchronous bus handler: a stream-status message that
// announces a new task gives that task the pool. Other messages are left
// alone.
void adoptNewStreamingTask(GstMessage* message);

}  // namespace softdesk::media

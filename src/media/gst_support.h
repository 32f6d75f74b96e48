#pragma once

// Small helpers shared by the media engine's GStreamer code: one-time
// initialisation and owning pointers for GLib/GStreamer references.

#include <gst/gst.h>

#include <QString>

#include <memory>

namespace softdesk::media {

// Initialises GStreamer once per process; safe from any thread.
void ensureGstInitialized();

// Begins that initialisation on a thread of its own and returns at once, so
// the loading of GStreamer's plugins (the scan of every plugin when their
// registry is missing or out of date) overlaps the rest of the start-up. A
// later ensureGstInitialized() waits only for what is left of it.
void initializeGstInBackground();

// True once that initialisation has finished (gst_is_initialized() turns true
// before the plugin registry is loaded).
bool gstReady();

struct GstObjectUnref {
    void operator()(gpointer object) const {
        if (object) gst_object_unref(object);
    }
};
template <typename T>
using GstRef = std::unique_ptr<T, GstObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GstCapsUnref {
    void operator()(GstCaps* caps) const {
        if (caps) gst_caps_unref(caps);
    }
};
using CapsRef = std::unique_ptr<GstCaps, GstCapsUnref>;

// Makes an element or throws std::runtime_error naming the missing factory.
GstElement* makeElement(const char* factory, const QString& name = {});

// Sets a property only when the object has it (element properties differ
// between plugin versions).
bool setPropertyIfExists(gpointer object, const char* property, const GValue* value);
void setBoolIfExists(gpointer object, const char* property, bool value);

}  // namespace softdesk::media

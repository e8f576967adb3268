// Owning pointers for the GLib and GStreamer objects the peers hold.
#pragma once

#include <glib-object.h>

#include <memory>

namespace norvek::webrtc {

struct ObjectUnref {
  void operator()(gpointer object) const noexcept {
    if (object) g_object_unref(object);
  }
};
// A GObject (GstElement, GstPad, GstWebRTCDataChannel, …) of which we hold one reference.
template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

// Takes a new reference of `object` (a borrowed one becomes ours too).
template <typename T>
ObjectPtr<T> add_ref(T* object) {
  return ObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct ContextUnref {
  void operator()(GMainContext* context) const noexcept {
    if (context) g_main_context_unref(context);
  }
};
using ContextPtr = std::unique_ptr<GMainContext, ContextUnref>;

struct LoopUnref {
  void operator()(GMainLoop* loop) const noexcept {
    if (loop) g_main_loop_unref(loop);
  }
};
using LoopPtr = std::unique_ptr<GMainLoop, LoopUnref>;

// A source attached to a context: destroyed (detached) and released together.
struct SourceDestroy {
  void operator()(GSource* source) const noexcept {
    if (!source) return;
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using SourcePtr = std::unique_ptr<GSource, SourceDestroy>;

struct ErrorFree {
  void operator()(GError* error) const noexcept {
    if (error) g_error_free(error);
  }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

}  // namespace norvek::webrtc

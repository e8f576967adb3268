// Owning handles for GLib-family objects (GObject, GstObject, GError, strings, main loops and
// their sources, GStreamer's boxed and mini objects), so every reference is released on every
// path. Shared by the window's bridges and the WebRTC peers of the shell and the sandbox.
#pragma once

#include <glib-object.h>

#include <memory>

namespace norvek::glib {

// Releases through `Release` (g_object_unref, gst_caps_unref, …); null is never passed on.
template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* object) const noexcept {
    if (object) Release(object);
  }
};
// Any object of which we hold one reference, released by `Release`.
template <typename T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

// A GObject (GstElement, GstBus, WebKitDownload, …) of which we hold one reference.
template <typename T>
using ObjectPtr = Owned<T, g_object_unref>;

// Takes a new reference of `object` (a borrowed one becomes ours too).
template <typename T>
ObjectPtr<T> add_ref(T* object) {
  return ObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

using CharPtr = Owned<gchar, g_free>;
using ErrorPtr = Owned<GError, g_error_free>;
using ContextPtr = Owned<GMainContext, g_main_context_unref>;
using LoopPtr = Owned<GMainLoop, g_main_loop_unref>;

// A source attached to a context: destroyed (detached) and released together.
struct SourceDestroy {
  void operator()(GSource* source) const noexcept {
    if (!source) return;
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using SourcePtr = std::unique_ptr<GSource, SourceDestroy>;

}  // namespace norvek::glib

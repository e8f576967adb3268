/*
 * Builds a GStreamer pipeline holding one complete sound and reports its start and its end through
 * two callbacks. create() calls prepare(), links the elements, queues the samples and returns a
 * player that stays silent until start(). The bus watch then carries news from GStreamer's threads
 * back to a GLib main context, where on_bus_message() runs the callbacks. The bus watch holds a
 * bare pointer to the player, so the destructor removes it before it stops the pipeline.
 */
#include "platform/gtk/speech_player.hpp"

#include <gst/app/gstappsrc.h>

#include <cstring>
#include <utility>

namespace norvek::platform {
namespace {

// A new element, or nullptr when its plug-in is missing.
GstElement* element(const char* factory) { return gst_element_factory_make(factory, nullptr); }

}  // namespace

bool SpeechPlayer::prepare() {
  // The static runs its initialiser once, and a second thread that arrives meanwhile waits for it.
  // A failed start of GStreamer is remembered too and not tried again.
  static const bool ready = [] {
    if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
    // Loading the plug-ins is the other slow first step.
    for (const char* name :
         {"appsrc", "audioconvert", "audioresample", "autoaudiosink", "wavenc", "filesink"}) {
      glib::ObjectPtr<GstElementFactory> factory(gst_element_factory_find(name));
      // A missing plug-in does not make prepare() fail, as this loop only warms up. create()
      // notices the gap when the element itself comes back null.
      if (!factory) continue;
      glib::ObjectPtr<GstPluginFeature> loaded(
          gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory.get())));
    }
    return true;
  }();
  return ready;
}

SpeechPlayer::SpeechPlayer(Key, glib::ObjectPtr<GstElement> pipeline, Started started,
                           Finished finished)
    : pipeline_(std::move(pipeline)), started_(std::move(started)), finished_(std::move(finished)) {
  const glib::ObjectPtr<GstBus> bus(gst_element_get_bus(pipeline_.get()));
  // The watch attaches to the thread-default main context of the constructing thread, so that
  // thread decides where the callbacks run.
  bus_watch_ = gst_bus_add_watch(bus.get(), on_bus_message, this);
}

SpeechPlayer::~SpeechPlayer() {
  // The id is 0 once on_bus_message() has ended the watch itself; removing it again would name a
  // source that no longer exists.
  if (bus_watch_ != 0) g_source_remove(bus_watch_);
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
}

std::unique_ptr<SpeechPlayer> SpeechPlayer::create(const speech::Sound& sound,
                                                   const std::string& wav_path, Started started,
                                                   Finished finished) {
  // The rate later divides the sample count, so zero must not get past here.
  if (!prepare() || sound.sample_rate <= 0) return nullptr;
  glib::ObjectPtr<GstElement> pipeline(gst_pipeline_new("norvek-speech"));
  GstElement* source = element("appsrc");
  GstElement* convert = element("audioconvert");
  GstElement* resample = element("audioresample");
  GstElement* encode = wav_path.empty() ? nullptr : element("wavenc");
  GstElement* sink = element(wav_path.empty() ? "autoaudiosink" : "filesink");
  const bool complete = source && convert && resample && sink && (wav_path.empty() || encode);
  // Elements join the pipeline even when one of them is missing, so that the pipeline owns them
  // and frees them on the early return below.
  for (GstElement* e : {source, convert, resample, encode, sink}) {
    if (e) gst_bin_add(GST_BIN(pipeline.get()), e);
  }
  bool linked = complete && gst_element_link_many(source, convert, resample, nullptr);
  if (linked && encode) {
    // Set as a property, never parsed from a pipeline description.
    g_object_set(sink, "location", wav_path.c_str(), nullptr);
    linked = gst_element_link_many(resample, encode, sink, nullptr);
  } else if (linked) {
    linked = gst_element_link(resample, sink);
  }
  if (!linked) return nullptr;
  const glib::Owned<GstCaps, gst_caps_unref> caps(gst_caps_new_simple(
      "audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, sound.sample_rate,
      "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr));
  // Time format makes appsrc read the buffer's timestamp and duration as nanoseconds.
  g_object_set(source, "caps", caps.get(), "format", GST_FORMAT_TIME, nullptr);
  // The whole text in one buffer, then the end of the stream.
  const gsize bytes = sound.samples.size() * sizeof(std::int16_t);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
  gst_buffer_fill(buffer, 0, sound.samples.data(), bytes);
  GST_BUFFER_PTS(buffer) = 0;
  // With one channel a sample is a whole frame: 11025 samples at 22050 Hz give 500000000 ns, half
  // a second.
  GST_BUFFER_DURATION(buffer) =
      gst_util_uint64_scale(sound.samples.size(), GST_SECOND, sound.sample_rate);
  // The push takes over the buffer's reference, so it is not released here.
  gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
  gst_app_src_end_of_stream(GST_APP_SRC(source));
  return std::make_unique<SpeechPlayer>(Key{}, std::move(pipeline), std::move(started),
                                        std::move(finished));
}

void SpeechPlayer::start() {
  // The lambda works on the pipeline it is handed and never on the player, which another thread
  // could be destroying.
  gst_element_call_async(
      pipeline_.get(),
      [](GstElement* pipeline, gpointer) {
        if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
          // Not every sink says why: make sure the bus hears of it.
          gst_element_post_message(
              pipeline,
              gst_message_new_error(GST_OBJECT(pipeline),
                                    g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_STATE_CHANGE,
                                                        "no sound output"),
                                    nullptr));
        }
      },
      nullptr, nullptr);
}

void SpeechPlayer::pause() { gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED); }

void SpeechPlayer::resume() { gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING); }

gboolean SpeechPlayer::on_bus_message(GstBus*, GstMessage* message, gpointer self) {
  auto* player = static_cast<SpeechPlayer*>(self);
  std::string error;
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED: {
      GstState state = GST_STATE_NULL;
      gst_message_parse_state_changed(message, nullptr, &state, nullptr);
      // The elements inside the pipeline post their own state changes on the same bus; only the
      // pipeline's own change to PLAYING counts as the start.
      if (GST_MESSAGE_SRC(message) == GST_OBJECT(player->pipeline_.get()) &&
          state == GST_STATE_PLAYING && player->started_) {
        // The callback is taken out before it runs, so the second PLAYING that follows a pause and
        // resume() finds it empty.
        Started started = std::move(player->started_);
        player->started_ = nullptr;
        started();
      }
      return G_SOURCE_CONTINUE;
    }
    case GST_MESSAGE_EOS:
      break;
    case GST_MESSAGE_ERROR: {
      GError* raw = nullptr;
      gst_message_parse_error(message, &raw, nullptr);
      const glib::ErrorPtr failure(raw);
      g_warning("speech output: %s", failure ? failure->message : "unknown error");
      error = "audio-hardware";
      break;
    }
    default:
      return G_SOURCE_CONTINUE;
  }
  // The callback may destroy the player: nothing of it is touched afterwards.
  player->bus_watch_ = 0;
  // The local copy keeps the function alive while it runs, even if it destroys the player. The
  // watch id is cleared because returning G_SOURCE_REMOVE ends the watch, and the destructor must
  // not do so again.
  Finished finished = std::move(player->finished_);
  finished(error);
  return G_SOURCE_REMOVE;
}

}  // namespace norvek::platform

/*
 * Hands each task to a GLib source as a heap-allocated std::function, which the loop's thread runs
 * and the source's destroy callback frees, whether or not it ever ran.
 */
#include "webrtc/main_loop_thread.hpp"

#include <memory>
#include <utility>

namespace norvek::webrtc {
namespace {

using Task = std::function<void()>;

gboolean run_once(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

gboolean run_again(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_CONTINUE;
}

void delete_task(gpointer data) { std::unique_ptr<Task>(static_cast<Task*>(data)); }

}  // namespace

void post_to(GMainContext* context, std::function<void()> task) {
  GSource* source = g_idle_source_new();
  g_source_set_callback(source, run_once, std::make_unique<Task>(std::move(task)).release(),
                        delete_task);
  g_source_attach(source, context);
  // The context keeps its own reference, so the source lives on until it is removed or the context
  // goes.
  g_source_unref(source);
}

MainLoopThread::MainLoopThread()
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_.get(), FALSE)) {
  thread_ = std::thread([this] {
    // Makes code on this thread that asks for the thread-default context get this one.
    g_main_context_push_thread_default(context_.get());
    g_main_loop_run(loop_.get());
    g_main_context_pop_thread_default(context_.get());
  });
}

// Tasks still pending when the loop ends are never run, only freed with the context.
MainLoopThread::~MainLoopThread() {
  // Posted rather than called: a quit made before g_main_loop_run starts would be lost and the
  // join would hang.
  post([this] { g_main_loop_quit(loop_.get()); });
  thread_.join();
}

void MainLoopThread::post(std::function<void()> task) const {
  post_to(context_.get(), std::move(task));
}

void MainLoopThread::every(unsigned period_ms, std::function<void()> task) const {
  GSource* source = g_timeout_source_new(period_ms);
  g_source_set_callback(source, run_again, std::make_unique<Task>(std::move(task)).release(),
                        delete_task);
  g_source_attach(source, context_.get());
  g_source_unref(source);
}

}  // namespace norvek::webrtc

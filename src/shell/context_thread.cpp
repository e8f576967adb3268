/*
 * Starts one pthread with an enlarged stack, runs the caller's callable on it and blocks until it
 * ends, so the call stays synchronous for the caller.
 */
#include "shell/context_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace norvek {
namespace {

void* trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

bool run_on_large_stack(const std::function<void()>& work, std::string& error) {
  constexpr size_t kStack = 8u * 1024u * 1024u;
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) {
    error = std::strerror(rc);
    return false;
  }
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attr, kStack);
  if (rc == 0) {
    rc = pthread_create(&thread, &attr, trampoline,
                        const_cast<void*>(static_cast<const void*>(&work)));
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    error = std::strerror(rc);
    return false;
  }
  // The thread holds only a pointer to `work`, so the caller's object must outlive it; joining
  // here guarantees that.
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace norvek

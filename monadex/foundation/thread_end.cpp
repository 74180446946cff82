/*
 * The thread's list of hooks and the key that runs it (thread_end.h).
 */
#include "monadex/foundation/thread_end.h"

#include <pthread.h>

namespace {

pthread_once_t g_keyMade = PTHREAD_ONCE_INIT;
pthread_key_t g_key;
bool g_keyUsable = false;

/* The calling thread's hooks, linked through their next. */
thread_local ThreadEndHook* t_hooks = nullptr;

/* Run by the threads library as the thread ends, with the value set for
 * it.  A hook may link another (a kept block given back by a kept
 * record's owner): the list is taken until it stays empty. */
void runHooks(void*) {
  while (ThreadEndHook* hook = t_hooks) {
    t_hooks = hook->next;
    hook->linked = false;
    hook->ran = true;
    hook->run();
  }
}

void makeKey() { g_keyUsable = pthread_key_create(&g_key, runHooks) == 0; }

/* A value the key holds while the thread has hooks (not null, or the
 * threads library would not call runHooks). */
char g_marked;

}  // namespace

bool runAtThreadEnd(ThreadEndHook& hook) {
  if (hook.ran) {
    return false;
  }
  if (hook.linked) {
    return true;
  }
  pthread_once(&g_keyMade, makeKey);
  if (!g_keyUsable ||
      (t_hooks == nullptr && pthread_setspecific(g_key, &g_marked) != 0)) {
    return false;
  }
  hook.next = t_hooks;
  t_hooks = &hook;
  hook.linked = true;
  return true;
}

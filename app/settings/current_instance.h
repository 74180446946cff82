/*
 * CurrentInstance<T>: the one object of a class that is current.
 *
 * The application object makes the program's single objects (the
 * language environment, the word-image renderer, the answer counters) and
 * hands them to the folders that use them, which never reach up to the
 * application object: each such folder keeps a small state class deriving
 * from CurrentInstance, and the application's state (or a test's) derives
 * from those.  Constructing the object makes it the current one of its
 * class, destroying it leaves none; there is one at a time.
 */
#ifndef CURRENT_INSTANCE_H
#define CURRENT_INSTANCE_H

#include <cassert>

template <class T>
class CurrentInstance {
public:
  CurrentInstance(const CurrentInstance&) = delete;
  CurrentInstance& operator=(const CurrentInstance&) = delete;

  /* The current object; null when none is. */
  static T* GetCurrent() { return s_current; }

protected:
  CurrentInstance() {
    assert(s_current == nullptr);
    s_current = static_cast<T*>(this);
  }
  ~CurrentInstance() {
    if (s_current == this) s_current = nullptr;
  }

private:
  static inline T* s_current = nullptr;
};

#endif

/*
 * The quiz model's random choice (quiz_random.h).
 */
#include "quiz_random.h"

#include <cassert>
#include <cstdlib>

int32_t randomIndex(int32_t n) {
  assert(n >= 1);
  return std::rand() % n;
}

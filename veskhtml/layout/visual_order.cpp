// The order, from the left, in which parts of a text of given direction
// levels stand (shaped_text.h): the bidirectional algorithm's rule L2,
// over the parts of a word cut into pieces.
#include "shaped_text.h"

#include <algorithm>

namespace {

// Rule L2 over items of the given levels: from the highest level down to
// the lowest odd one, every sequence of items at that level or higher is
// reversed in [items, items + count), which lists the items.  Levels stay
// below 128, so the work is at most 128 times the items.
void ReverseByLevels(const uint8_t* levels, uint8_t own_level, uint32_t* items, size_t count) {
  uint8_t highest = own_level, lowest_odd = own_level | 1;
  for (size_t k = 0; k < count; ++k) {
    highest = std::max(highest, levels[items[k]]);
    if (levels[items[k]] & 1) lowest_odd = std::min(lowest_odd, levels[items[k]]);
  }
  for (int level = highest; level >= lowest_odd; --level) {
    for (size_t k = 0; k < count;) {
      if (levels[items[k]] < level) {
        ++k;
        continue;
      }
      size_t end = k;
      while (end < count && levels[items[end]] >= level) ++end;
      std::reverse(items + k, items + end);
      k = end;
    }
  }
}

}  // namespace

std::vector<size_t> VeskVisualOrder(const std::vector<uint8_t>& levels, uint8_t own_level) {
  std::vector<uint32_t> order;
  VeskVisualOrderInto(levels.data(), levels.size(), own_level, &order);
  return std::vector<size_t>(order.begin(), order.end());
}

// Parts that follow each other at one level are reversed together or not
// at all, so where they make few runs of one level the rule is taken over
// the runs (a word cut at every script change may hold a million parts at
// the deepest level, one run); a run's own parts then stand reversed where
// the rule reversed it an odd number of times, every level from its own
// down to the lowest odd one: where its level is odd.  Where nearly every
// part is a run of its own, the parts are reordered themselves, in no more
// memory than their order.  A word's parts are counted in 32 bits, as its
// runs are: the order of a word of a million pieces is 4 MB of memory
// written once, in the caller's list.
void VeskVisualOrderInto(const uint8_t* levels, size_t count, uint8_t own_level,
                         std::vector<uint32_t>* order) {
  const size_t first = order->size();
  size_t runs = 0;
  for (size_t k = 0; k < count; ++k) runs += k == 0 || levels[k] != levels[k - 1];
  if (2 * runs > count) {
    for (size_t k = 0; k < count; ++k) order->push_back(static_cast<uint32_t>(k));
    ReverseByLevels(levels, own_level, order->data() + first, count);
    return;
  }
  std::vector<uint32_t> starts;  // of each run, and the parts' count last
  std::vector<uint8_t> run_levels;
  starts.reserve(runs + 1);
  run_levels.reserve(runs);
  for (size_t k = 0; k < count; ++k) {
    if (k > 0 && levels[k] == levels[k - 1]) continue;
    starts.push_back(static_cast<uint32_t>(k));
    run_levels.push_back(levels[k]);
  }
  starts.push_back(static_cast<uint32_t>(count));
  std::vector<uint32_t> run_order(runs);
  for (size_t k = 0; k < runs; ++k) run_order[k] = static_cast<uint32_t>(k);
  ReverseByLevels(run_levels.data(), own_level, run_order.data(), runs);
  for (uint32_t run : run_order) {
    const uint32_t begin = starts[run], end = starts[run + 1];
    const bool reversed = run_levels[run] & 1;
    for (uint32_t k = 0; k < end - begin; ++k)
      order->push_back(reversed ? end - 1 - k : begin + k);
  }
}

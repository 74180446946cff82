/*
 * Controls of direction written into generated texts as the bidirectional
 * rules open and close them, so that a text never opens more than a given
 * number of embeddings, overrides and isolates at once.
 */
#ifndef DIRECTION_NESTING_H
#define DIRECTION_NESTING_H

#include <algorithm>
#include <cstdint>
#include <vector>

/* The character to write for `code`, with `open` the initiators open
 * (whether each is an isolate), which it updates: an initiator past `most`
 * open closes the innermost instead; PDF closes the innermost when it is
 * an embedding or override; PDI closes every initiator up to the innermost
 * isolate, when one is open. */
inline uint32_t NestedDirectionControl(uint32_t code, std::vector<bool>* open, size_t most) {
  const bool opens = (code >= 0x2066 && code <= 0x2068) ||
                     (code >= 0x202A && code <= 0x202E && code != 0x202C);
  if (opens && open->size() >= most) code = open->back() ? 0x2069 : 0x202C;
  if (code == 0x202C) {
    if (!open->empty() && !open->back()) open->pop_back();
  } else if (code == 0x2069) {
    if (std::find(open->begin(), open->end(), true) != open->end()) {
      while (!open->back()) open->pop_back();
      open->pop_back();
    }
  } else if (opens) {
    open->push_back(code >= 0x2066);
  }
  return code;
}

#endif

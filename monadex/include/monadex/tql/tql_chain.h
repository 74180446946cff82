/*
 * Walking the chains the parser builds in the order they were written.
 *
 * The parser prepends, so a chain's head is the element written last and
 * its links lead back to the first.  Passes that must keep the written
 * order take the elements from a vector instead of recursing to the far
 * end, so a chain of any length costs no stack.
 */
#ifndef MONADEX_TQL_TQL_CHAIN_H
#define MONADEX_TQL_TQL_CHAIN_H

#include <algorithm>
#include <vector>

/* The elements from the first written to the head; link gives the element
 * written before one. */
template <class T, class Link>
std::vector<T*> chainInTextOrder(T* head, Link link) {
  std::vector<T*> elements;
  for (T* element = head; element; element = link(element)) {
    elements.push_back(element);
  }
  std::reverse(elements.begin(), elements.end());
  return elements;
}

#endif

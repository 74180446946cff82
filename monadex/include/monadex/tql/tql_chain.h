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
#include <cstddef>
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

/* The same without allocating for chains of a few elements (the
 * assignments of one object, written once per object in bulk): a range of
 * the elements in text order. */
template <class T>
class TextOrder {
public:
  template <class Link>
  TextOrder(T* head, Link link) : m_count(0) {
    for (T* element = head; element; element = link(element)) {
      ++m_count;
    }
    if (m_count > kFew) {
      m_more.resize(m_count);
    }
    T** slots = m_more.empty() ? m_few : m_more.data();
    size_t slot = m_count;
    for (T* element = head; element; element = link(element)) {
      slots[--slot] = element;
    }
  }
  TextOrder(const TextOrder&) = delete;
  TextOrder& operator=(const TextOrder&) = delete;

  T* const* begin() const { return m_more.empty() ? m_few : m_more.data(); }
  T* const* end() const { return begin() + m_count; }

private:
  static const size_t kFew = 8;
  T* m_few[kFew];
  std::vector<T*> m_more;
  size_t m_count;
};

#endif

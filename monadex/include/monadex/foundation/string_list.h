/*
 * The lists of integers and strings in which the query parser collects what
 * it reads, and in which list-valued features live.
 */
#ifndef STRING_LIST_H
#define STRING_LIST_H

#include <cstdint>
#include <list>
#include <string>

#include "monadex/foundation/monadex_exception.h"

/*
 * One node of the chain a parser builds while it reads a list: each new node
 * points back to the one before, and the last node stands for the list.  A
 * node owns its previous node, so freeing the last frees the whole chain.
 */
template <typename T>
class ParserListNode {
public:
  ParserListNode(const T& value, ParserListNode* previous)
      : m_value(value), m_next(nullptr), m_prev(previous) {
    if (previous) {
      previous->m_next = this;
    }
  }

  virtual ~ParserListNode() {
    /* Free the chain iteratively: a long list must not recurse deeply. */
    ParserListNode* node = m_prev;
    while (node) {
      ParserListNode* previous = node->m_prev;
      node->m_prev = nullptr;
      delete node;
      node = previous;
    }
  }

  ParserListNode(const ParserListNode&) = delete;
  ParserListNode& operator=(const ParserListNode&) = delete;

  const T& value() const { return m_value; }
  const ParserListNode* previous() const { return m_prev; }

private:
  T m_value;
  ParserListNode* m_next;
  ParserListNode* m_prev;
};

template <typename T>
class ParserListConstIterator;

template <typename T>
class ParserList {
public:
  ParserList() {}

  /* The values of a parser chain, oldest first; the chain stays with its
   * builder. */
  explicit ParserList(const ParserListNode<T>* last) {
    for (const ParserListNode<T>* node = last; node; node = node->previous()) {
      m_values.push_front(node->value());
    }
  }

  /* An integer list read from its stored text (" 1 2 3 "); only defined for
   * integers, and only with the delimiter " ". */
  ParserList(const std::string& text, const std::string& delimiter);

  virtual ~ParserList() {}

  ParserList(const ParserList& other) : m_values(other.m_values) {}
  ParserList& operator=(const ParserList& other) {
    m_values = other.m_values;
    return *this;
  }

  void addValueBack(const T& value) { m_values.push_back(value); }

  /* Appends a copy of every value of the other list, in order. */
  void copyFrom(const ParserList& other) {
    m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
  }

  bool isEmpty() const { return m_values.empty(); }
  size_t length() const { return m_values.size(); }

  /* The separator before every element and once more after the last. */
  std::string getDelimitedString(const std::string& separator) const;

  bool operator==(const ParserList& other) const { return m_values == other.m_values; }

  const std::list<T>& values() const { return m_values; }

private:
  friend class ParserListConstIterator<T>;
  std::list<T> m_values;
};

class IntegerList : public ParserList<int32_t> {
public:
  using ParserList<int32_t>::ParserList;
};

class StringList : public ParserList<std::string> {
public:
  using ParserList<std::string>::ParserList;
};

/* The check a list text passes before it is stored: decimal 32-bit
 * integers separated by blanks, with any number of blanks before, between
 * and after (" 1 2 3 ", "1 2 3" and "" are lists; " 1 x 3 " is not).  On
 * success list holds exactly those integers; otherwise it is unchanged.
 * The reading constructor above, by contrast, takes what it can of a
 * stored text. */
bool readIntegerListStrictly(const std::string& text, IntegerList& list);

template <typename T>
class ParserListConstIterator {
public:
  explicit ParserListConstIterator(const ParserList<T>& list)
      : m_current(list.m_values.begin()), m_end(list.m_values.end()) {}
  virtual ~ParserListConstIterator() {}

  bool hasNext() const { return m_current != m_end; }

  /* The current value, then on to the next. */
  T next() {
    if (m_current == m_end) {
      MONADEX_THROW(MonadexException, SOURCE, "m_current is 0");
    }
    return *m_current++;
  }

private:
  static constexpr char SOURCE[] = "string_list";

  typename std::list<T>::const_iterator m_current;
  typename std::list<T>::const_iterator m_end;
};

template <>
ParserList<int32_t>::ParserList(const std::string& text, const std::string& delimiter);

template <>
std::string ParserList<int32_t>::getDelimitedString(const std::string& separator) const;

template <>
std::string ParserList<std::string>::getDelimitedString(const std::string& separator) const;

#endif

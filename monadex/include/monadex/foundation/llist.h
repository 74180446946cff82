/*
 * The engine's singly linked lists and their const iterators.
 *
 * Llist is a list of pointers: elements are appended at the tail, and the
 * list owns its nodes, not its elements; what they are and who frees them
 * is the business of its user.
 *
 * Lring is an intrusive list: each element carries the link to the next
 * in a member m_ringNext (the element class makes Lring and
 * LringConstIterator its friends), so the list needs no node of its own.
 * The links form a ring whose last element points back to the first, and
 * the list keeps only the last: appending, taking the first and splicing
 * another list on either end are one step each.  An element is in one
 * list at a time.  The list does not own its elements either.
 */
#ifndef LLIST_H
#define LLIST_H

#include <utility>

#include "monadex/foundation/monadex_exception.h"

template <typename T>
struct LlistNode {
  T* element;
  LlistNode* next;
};

template <typename T>
class Llist {
public:
  Llist() : m_head(nullptr), m_tail(nullptr) {}
  ~Llist() { clear(); }

  Llist(const Llist&) = delete;
  Llist& operator=(const Llist&) = delete;

  void append(T* element) {
    LlistNode<T>* node = new LlistNode<T>{element, nullptr};
    if (m_tail) {
      m_tail->next = node;
    } else {
      m_head = node;
    }
    m_tail = node;
  }

  bool isEmpty() const { return m_head == nullptr; }

  /* Frees the nodes; the elements are left to the user. */
  void clear() {
    while (m_head) {
      LlistNode<T>* next = m_head->next;
      delete m_head;
      m_head = next;
    }
    m_tail = nullptr;
  }

  const LlistNode<T>* head() const { return m_head; }

  void swap(Llist& other) {
    std::swap(m_head, other.m_head);
    std::swap(m_tail, other.m_tail);
  }

private:
  LlistNode<T>* m_head;
  LlistNode<T>* m_tail;
};

template <typename T>
class LlistConstIterator {
public:
  /* At the list's first element; with no list, at the end. */
  explicit LlistConstIterator(const Llist<T>* list)
      : m_pMotherList(list), m_current(list ? list->head() : nullptr) {}

  bool hasNext() const { return m_pMotherList != nullptr && m_current != nullptr; }

  T* next() {
    if (!hasNext()) {
      MONADEX_THROW(MonadexException, SOURCE, "hasNext() is false");
    }
    T* element = m_current->element;
    m_current = m_current->next;
    return element;
  }

  T* current() const {
    if (m_pMotherList == nullptr) {
      MONADEX_THROW(MonadexException, SOURCE, "m_pMotherList is 0, i.e., not set");
    }
    return m_current->element;
  }

private:
  static constexpr char SOURCE[] = "llist";

  const Llist<T>* m_pMotherList;
  const LlistNode<T>* m_current;
};

template <typename T>
class Lring {
public:
  Lring() : m_tail(nullptr) {}
  Lring(const Lring&) = delete;
  Lring& operator=(const Lring&) = delete;

  bool isEmpty() const { return m_tail == nullptr; }
  T* head() const { return m_tail ? m_tail->m_ringNext : nullptr; }
  T* tail() const { return m_tail; }
  /* The element after element, null after the last. */
  T* after(const T* element) const {
    return element == m_tail ? nullptr : element->m_ringNext;
  }

  void append(T* element) {
    if (m_tail) {
      element->m_ringNext = m_tail->m_ringNext;
      m_tail->m_ringNext = element;
    } else {
      element->m_ringNext = element;
    }
    m_tail = element;
  }

  /* Unlinks the first element and gives it; null when empty. */
  T* takeFirst() {
    if (!m_tail) {
      return nullptr;
    }
    T* first = m_tail->m_ringNext;
    if (first == m_tail) {
      m_tail = nullptr;
    } else {
      m_tail->m_ringNext = first->m_ringNext;
    }
    first->m_ringNext = nullptr;
    return first;
  }

  /* Moves the other list's elements to the end of this one. */
  void appendAll(Lring& other) {
    if (!other.m_tail) {
      return;
    }
    if (m_tail) {
      T* first = m_tail->m_ringNext;
      m_tail->m_ringNext = other.m_tail->m_ringNext;
      other.m_tail->m_ringNext = first;
    }
    m_tail = other.m_tail;
    other.m_tail = nullptr;
  }

  /* Moves the other list's elements to the front of this one. */
  void prependAll(Lring& other) {
    if (!m_tail) {
      swap(other);
      return;
    }
    Lring rest;
    rest.swap(*this);
    swap(other);
    appendAll(rest);
  }

  /* Forgets the elements; they are left to the user. */
  void clear() { m_tail = nullptr; }

  void swap(Lring& other) { std::swap(m_tail, other.m_tail); }

private:
  T* m_tail;
};

template <typename T>
class LringConstIterator {
public:
  /* At the list's first element; with no list, at the end. */
  explicit LringConstIterator(const Lring<T>* list)
      : m_pMotherList(list), m_current(list ? list->head() : nullptr) {}

  bool hasNext() const { return m_pMotherList != nullptr && m_current != nullptr; }

  T* next() {
    if (!hasNext()) {
      MONADEX_THROW(MonadexException, SOURCE, "hasNext() is false");
    }
    T* element = m_current;
    m_current = m_pMotherList->after(element);
    return element;
  }

  T* current() const {
    if (m_pMotherList == nullptr) {
      MONADEX_THROW(MonadexException, SOURCE, "m_pMotherList is 0, i.e., not set");
    }
    return m_current;
  }

private:
  static constexpr char SOURCE[] = "llist";

  const Lring<T>* m_pMotherList;
  T* m_current;
};

#endif

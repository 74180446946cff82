/*
 * The engine's singly linked list of pointers, and its const iterator.
 *
 * Elements are appended at the tail.  The list owns its nodes, not its
 * elements: what they are and who frees them is the business of its user.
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

#endif

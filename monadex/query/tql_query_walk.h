/*
 * How the query tree goes along its chains.  The parser builds every list
 * by prepending, so a chain's first node is the one written last; chains
 * of any length are freed and walked in loops, never by recursion.  The
 * symbol pass and the object-reference walks share one way of visiting a
 * list of nodes: each in turn, stopping at the first database failure
 * (false) or at the first user's error (the flag false; true).
 */
#ifndef MONADEX_QUERY_TQL_QUERY_WALK_H
#define MONADEX_QUERY_TQL_QUERY_WALK_H

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

/* Frees the chain that hangs off first through link, node by node. */
template <typename Node>
void freeChain(std::unique_ptr<Node>& first, std::unique_ptr<Node> Node::*link) {
  std::unique_ptr<Node> rest = std::move(first);
  while (rest) {
    rest = std::move((*rest).*link);
  }
}

/* The nodes from first along next, in list order. */
template <typename Node>
std::vector<Node*> chainNodes(Node* first, Node* (Node::*next)() const) {
  std::vector<Node*> nodes;
  for (Node* node = first; node; node = (node->*next)()) {
    nodes.push_back(node);
  }
  return nodes;
}

/* The nodes of a chain the parser built by prepending, in written order. */
template <typename Node>
std::vector<Node*> writtenOrder(Node* first, Node* (Node::*next)() const) {
  std::vector<Node*> nodes = chainNodes(first, next);
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

/* step(node) returns false on a database failure and sets result false on
 * a user's error. */
template <typename Nodes, typename Step>
bool checkEach(const Nodes& nodes, bool& result, Step step) {
  for (auto* node : nodes) {
    if (!step(node)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

/* checkEach over the chain from first along next, walked as it goes: for
 * steps that leave the chain's links as they are, which then needs no
 * list of its nodes. */
template <typename Node, typename Step>
bool checkChain(Node* first, Node* (Node::*next)() const, bool& result, Step step) {
  for (Node* node = first; node; node = (node->*next)()) {
    if (!step(node)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

/* One step of a node's check, called where it stands: the step is not
 * copied (a std::function would take it to the heap, for every node of
 * every statement), so it must outlive the call, as the caller's
 * temporaries do. */
class CheckStep {
public:
  template <typename Step, typename = typename std::enable_if<!std::is_same<
                               typename std::decay<Step>::type, CheckStep>::value>::type>
  CheckStep(Step&& step)
      : m_step(const_cast<void*>(static_cast<const void*>(&step))),
        m_call([](void* stored) {
          return (*static_cast<typename std::remove_reference<Step>::type*>(stored))();
        }) {}

  bool operator()() const { return m_call(m_step); }

private:
  void* m_step;
  bool (*m_call)(void*);
};

/* The same for the steps of one node's check, in their order. */
inline bool checkSteps(bool& result, std::initializer_list<CheckStep> steps) {
  for (const CheckStep& step : steps) {
    if (!step()) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

#endif

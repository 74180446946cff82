/*
 * Expression: a value as TQL text writes it, on the right of an assignment
 * or after DEFAULT: an integer, a string, an enumeration constant's name,
 * a list of integers or of constant names, the empty list (), or a
 * monad-set literal.
 *
 * The passes complete it: weed turns a literal into its set (after the
 * literal's checks), type checks it against the feature's type and looks
 * its constants up, and toString gives the text in which the value reaches
 * the database.  An expression owns every text, list, literal and set it
 * holds.  Asking for a value of another kind is the caller's defect and
 * raises.
 */
#ifndef MONADEX_TQL_TQL_EXPRESSION_H
#define MONADEX_TQL_TQL_EXPRESSION_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_list.h"
#include "monadex/query/tql_monad_set_element.h"

class TQLExecEnv;
class TQLType;

enum eExprKind : int32_t {
  kExprInteger = 0,
  kExprString = 1,
  kExprIdentifier = 2,
  kExprListOfInteger = 3,
  kExprListOfIdentifier = 4,
  kExprEmptyList = 5,
  kExprSetOfMonads = 6
};

class Expression {
public:
  explicit Expression(int32_t integer);
  /* kExprString or kExprIdentifier; takes the text. */
  Expression(std::string* text, eExprKind kind);
  /* Takes the list. */
  explicit Expression(IntegerList* integers);
  /* kExprListOfIdentifier, or kExprEmptyList (the list may then be null);
   * takes the list. */
  Expression(StringList* identifiers, eExprKind kind);
  /* The empty list. */
  Expression();
  /* A monad-set literal; takes the chain.  Without one, weed gives the
   * empty set. */
  explicit Expression(TQLMonadSetElement* elements);
  /* A set already made (a stored default), weeded as it is. */
  explicit Expression(const SetOfMonads& som);
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;
  ~Expression();

  /* Kept for reuse (kept_records.h): a script of many statements makes and
   * drops them by the million. */
  static void* operator new(size_t size);
  static void operator delete(void* record, size_t size) noexcept;

  eExprKind getKind() const { return m_kind; }
  int32_t getInteger() const;
  const std::string& getString() const;
  const std::string& getIdentifier() const;
  /* Only after weed. */
  const SetOfMonads& getSetOfMonads() const;
  /* A new list with the integers (the constants' values once the type
   * pass looked them up); null when there is none. */
  IntegerList* getIntegerListCopy() const;
  /* Filled by the type pass for constants. */
  id_d_t getEnumId() const { return m_enumId; }
  int32_t getEnumValue() const { return m_enumValue; }

  /* A literal becomes its set once it passed its checks. */
  void weed(TQLExecEnv* env, bool& result);
  /* Whether the value fits the type; constants are looked up.  A value that
   * does not fit makes the flag false without a message, except the
   * messages of negative id_ds and unknown constants in lists. */
  bool type(TQLExecEnv* env, const TQLType& target, bool& result);
  /* The text the database stores; with resolve_constants a constant's
   * value, else its name. */
  bool toString(TQLExecEnv* env, std::string& text, bool resolve_constants) const;

private:
  eExprKind m_kind;
  std::unique_ptr<std::string> m_text;
  int32_t m_integer;
  id_d_t m_enumId;
  int32_t m_enumValue;
  std::unique_ptr<StringList> m_identifiers;
  std::unique_ptr<IntegerList> m_integers;
  std::unique_ptr<SetOfMonads> m_som;
  MonadSetElements m_elements;
};

#endif

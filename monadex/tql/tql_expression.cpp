/*
 * Values as written: construction, weeding, type checking, text.
 */
#include "monadex/tql/tql_expression.h"

#include "monadex/foundation/kept_records.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_types.h"

// Source tag passed to every exception this file throws.
static const char SOURCE[] = "tql_helper_classes";

// The enumeration fields start as NIL and 0; only type() fills them in, and only for identifier
// kinds.
Expression::Expression(int32_t integer)
    : m_kind(kExprInteger), m_integer(integer), m_enumId(NIL), m_enumValue(0) {}

// The kind check runs after the members are initialised, so a wrong kind throws from a fully built
// object and the string is never read.
Expression::Expression(std::string* text, eExprKind kind)
    : m_kind(kind), m_text(text), m_integer(0), m_enumId(NIL), m_enumValue(0) {
  if (kind != kExprString && kind != kExprIdentifier) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "Type was neither kExprString nor kExprIdentifier");
  }
}

Expression::Expression(IntegerList* integers)
    : m_kind(kExprListOfInteger),
      m_integer(0),
      m_enumId(NIL),
      m_enumValue(0),
      m_integers(integers) {}

// The list may be null only for kExprEmptyList, as the default constructor passes; any other kind
// besides kExprListOfIdentifier throws.
Expression::Expression(StringList* identifiers, eExprKind kind)
    : m_kind(kind), m_integer(0), m_enumId(NIL), m_enumValue(0), m_identifiers(identifiers) {
  if (kind != kExprListOfIdentifier && kind != kExprEmptyList) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "Type was neither kExprListOfIdentifier nor kExprEmptyList");
  }
}

// Delegates with a null list, so an empty list has no m_identifiers; toString and type never read
// it for this kind.
Expression::Expression() : Expression(static_cast<StringList*>(nullptr), kExprEmptyList) {}

// The parsed elements stay in m_elements and m_som stays unset until weed turns them into a set; a
// null pointer here gives an empty set after weed.
Expression::Expression(TQLMonadSetElement* elements)
    : m_kind(kExprSetOfMonads),
      m_integer(0),
      m_enumId(NIL),
      m_enumValue(0),
      m_elements(elements) {}

// Builds m_som at once from a copy of som, so weed has nothing to convert and getSetOfMonads works
// without it.
Expression::Expression(const SetOfMonads& som)
    : m_kind(kExprSetOfMonads),
      m_integer(0),
      m_enumId(NIL),
      m_enumValue(0),
      m_som(new SetOfMonads(som)) {}

/* The values of a statement of a few thousand objects. */
typedef KeptRecords<Expression, 4096> KeptExpressions;

// Each heap Expression is taken from, and given back to, the KeptExpressions records instead of
// the global heap; the size goes through unchanged both ways.
void* Expression::operator new(size_t size) { return KeptExpressions::take(size); }

void Expression::operator delete(void* record, size_t size) noexcept {
  KeptExpressions::give(record, size);
}

Expression::~Expression() {}

int32_t Expression::getInteger() const {
  if (m_kind != kExprInteger) {
    MONADEX_THROW(MonadexException, SOURCE, "type was not kExprInteger");
  }
  return m_integer;
}

const std::string& Expression::getString() const {
  if (m_kind != kExprString) {
    MONADEX_THROW(MonadexException, SOURCE, "type was not kExprString");
  }
  return *m_text;
}

const std::string& Expression::getIdentifier() const {
  if (m_kind != kExprIdentifier) {
    MONADEX_THROW(MonadexException, SOURCE, "Type was not kExprIdentifier");
  }
  return *m_text;
}

// Throws both for a wrong kind and for a set built from elements that weed has not converted yet.
const SetOfMonads& Expression::getSetOfMonads() const {
  if (m_kind != kExprSetOfMonads) {
    MONADEX_THROW(MonadexException, SOURCE, "type was not kExprSetOfMonads");
  }
  if (!m_som) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "m_pSOM was nil. Weed wasn't called on Expression.");
  }
  return *m_som;
}

// The caller owns the returned copy. An identifier list only has integers after type() matched it
// against a list-of-enumeration target; an empty list has them only when typed as
// kListOfEnumeration.
IntegerList* Expression::getIntegerListCopy() const {
  if (!m_integers) {
    return nullptr;
  }
  IntegerList* copy = new IntegerList();
  copy->copyFrom(*m_integers);
  return copy;
}

// Only sets of monads are weeded. The checks run in order, positive then monotonic, and each later
// step runs only while result is still true. On failure m_elements is kept and m_som stays empty.
// result is never set to true here, so the caller must start it true.
void Expression::weed(TQLExecEnv* env, bool& result) {
  if (m_kind != kExprSetOfMonads) {
    return;
  }
  if (m_elements) {
    m_som.reset(new SetOfMonads());
    m_elements->checkPositive(env, result);
    if (result) {
      m_elements->checkMonotonic(env, result);
    }
    if (result) {
      m_elements->fillSetOfMonads(*m_som);
      m_elements.reset();
    }
  } else if (!m_som) {
    m_som.reset(new SetOfMonads());
  }
}

// A false return means only that a database lookup failed; compatibility is reported in result.
// For example, the integer -5 against an id_d target gives result false and an error, while
// against kInteger it gives result true.
bool Expression::type(TQLExecEnv* env, const TQLType& target, bool& result) {
  const eTQLTypeKind kind = target.getKind();
  OmfDB* db = env->getDB();
  switch (m_kind) {
    case kExprInteger:
      result = kind == kInteger || kind == kID_D;
      if (result && kind == kID_D && m_integer < 0) {
        env->getError().appendError("You cannot assign a number below 0 to an id_d.\n");
        result = false;
      }
      return true;
    case kExprString:
      result = kind == kString || kind == kASCII;
      return true;
    case kExprIdentifier: {
      result = kind == kEnumeration;
      if (!result) {
        return true;
      }
      // The target's enumeration id is kept so that toString can later resolve the constant;
      // enumConstExists sets both result and m_enumValue.
      m_enumId = target.getFeatureType();
      bool is_default = false;
      return db->enumConstExists(*m_text, m_enumId, result, m_enumValue, is_default);
    }
    case kExprListOfInteger:
      result = kind == kListOfInteger || kind == kListOfID_D;
      return true;
    case kExprListOfIdentifier: {
      result = kind == kListOfEnumeration;
      if (!result) {
        return true;
      }
      m_integers.reset(new IntegerList());
      m_enumId = target.getFeatureType();
      // Every name is looked up, so each missing constant is reported, not just the first. Names
      // A, B, C with B missing give m_integers holding the values of A and C, result false and one
      // error line.
      for (const std::string& name : m_identifiers->values()) {
        bool exists = false;
        int32_t value = 0;
        bool is_default = false;
        if (!db->enumConstExists(name, m_enumId, exists, value, is_default)) {
          return false;
        }
        if (exists) {
          m_integers->addValueBack(value);
        } else {
          result = false;
          env->getError().appendError("Enumeration constant " + name +
                                      " does not exist for the enumeration " +
                                      target.getEnumName() + ".\n");
        }
      }
      return true;
    }
    // Only a list-of-enumeration target gets an integer list here, so toString and
    // getIntegerListCopy see an empty list of values for it.
    case kExprEmptyList:
      result = kind == kListOfInteger || kind == kListOfID_D || kind == kListOfEnumeration;
      if (result && kind == kListOfEnumeration) {
        m_integers.reset(new IntegerList());
      }
      return true;
    case kExprSetOfMonads:
      result = kind == kSetOfMonads;
      return true;
  }
  result = false;
  return true;
}

// With resolve_constants an identifier is printed as its numeric value, which needs the m_enumId
// that type() set. Without it, the name is printed as written.
bool Expression::toString(TQLExecEnv* env, std::string& text, bool resolve_constants) const {
  switch (m_kind) {
    case kExprInteger:
      text = long2string(m_integer);
      return true;
    case kExprString:
      text = *m_text;
      return true;
    case kExprIdentifier: {
      if (!resolve_constants) {
        text = *m_text;
        return true;
      }
      bool exists = false;
      int32_t value = 0;
      bool is_default = false;
      if (!env->getDB()->enumConstExists(*m_text, m_enumId, exists, value, is_default)) {
        return false;
      }
      text = long2string(value);
      return true;
    }
    case kExprListOfInteger:
      text = m_integers ? m_integers->getDelimitedString(" ") : std::string();
      return true;
    // After type() the resolved numbers win over the names; before it, the identifiers are joined
    // with spaces.
    case kExprListOfIdentifier:
      if (m_integers) {
        text = m_integers->getDelimitedString(" ");
      } else {
        text = m_identifiers ? m_identifiers->getDelimitedString(" ") : std::string();
      }
      return true;
    case kExprEmptyList:
      text.clear();
      return true;
    case kExprSetOfMonads:
      // A set still held as elements, with weed not run, throws rather than print.
      if (!m_som) {
        MONADEX_THROW(MonadexException, SOURCE, "m_pSOM was nil");
      }
      text = m_som->toString();
      return true;
  }
  return true;
}

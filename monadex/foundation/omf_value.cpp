/*
 * Feature values: construction, copying, texts and comparison.
 */
#include "monadex/foundation/omf_value.h"

#include <cstring>
#include <new>
#include <utility>

#include "monadex/foundation/arena.h"
#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"

const char SOURCE[] = "omf_value";

[[noreturn]] static void throwValueError(const char* message) {
  MONADEX_THROW(MonadexException, SOURCE, message);
}

static bool isNumberKind(eEVKind kind) {
  return kind == kEVInt || kind == kEVEnum || kind == kEVID_D;
}

static bool isListKind(eEVKind kind) {
  return kind == kEVListOfInteger || kind == kEVListOfID_D;
}

OmfValue::OmfValue(eEVKind kind, int32_t number) : m_kind(kind) {
  // Only kEVInt, kEVEnum and kEVID_D are accepted; any other kind throws before the payload is
  // set.
  if (!isNumberKind(kind)) {
    throwValueError("Unknown eEVkind");
  }
  m_payload.number = number;
}

OmfValue::OmfValue(const std::string& text) : m_kind(kEVString) {
  m_payload.pString = new std::string(text);
}

OmfValue::OmfValue(Arena& arena, const char* text, size_t length) : m_kind(kEVString) {
  // Above this limit, the 4-byte length header plus the text would not fit the int32 size that
  // arena.allocate takes, so the text goes to the heap instead.
  const size_t limit = 0x7fffffff - sizeof(uint32_t);
  if (length > limit) {
    m_payload.pString = new std::string(text, length);
    return;
  }
  // Block layout: a uint32 length followed by the bytes, with no terminating zero. The block
  // belongs to the arena and lives only as long as the arena does.
  uint32_t* block =
      static_cast<uint32_t*>(arena.allocate(static_cast<int32_t>(sizeof(uint32_t) + length)));
  *block = static_cast<uint32_t>(length);
  std::memcpy(block + 1, text, length);
  m_payload.pArenaText = block;
  m_textInArena = true;
}

std::string_view OmfValue::text() const {
  if (m_textInArena) {
    // The view starts just past the length header and takes its length from that header, so a text
    // may hold zero bytes.
    return std::string_view(reinterpret_cast<const char*>(m_payload.pArenaText + 1),
                            *m_payload.pArenaText);
  }
  return *m_payload.pString;
}

OmfValue::OmfValue(const SetOfMonads& som) : m_kind(kEVSetOfMonads) {
  m_payload.pSOM = new SetOfMonads(som);
}

OmfValue::OmfValue(eEVKind kind, IntegerList* list) : m_kind(kind) {
  if (!isListKind(kind)) {
    /* The list was handed over: it must not leak with the refusal. */
    delete list;
    throwValueError("kind is neither EVListOfInteger nor EVListOfID_D");
  }
  m_payload.pList = list;
}

OmfValue::OmfValue(const OmfValue& other) : m_kind(kEVInt) {
  // Starts as the integer 0, which owns nothing, because copyFrom expects no heap payload. m_kind
  // changes only after the copy has been allocated.
  m_payload.number = 0;
  copyFrom(other);
}

OmfValue::OmfValue(OmfValue&& other) noexcept : m_kind(kEVInt) {
  // Starts as the integer 0 so that takeFrom overwrites a value that owns nothing.
  m_payload.number = 0;
  takeFrom(other);
}

/* Copies first, so that a failing copy leaves this value as it was. */
OmfValue& OmfValue::operator=(const OmfValue& other) {
  if (this != &other) {
    OmfValue copy(other);
    deleteContents();
    // takeFrom moves the copy's payload in and leaves the copy owning nothing, so its destructor
    // frees nothing.
    takeFrom(copy);
  }
  return *this;
}

OmfValue& OmfValue::operator=(OmfValue&& other) noexcept {
  if (this != &other) {
    // This value's own payload is freed before it takes over other's, and other is left as the
    // integer 0.
    deleteContents();
    takeFrom(other);
  }
  return *this;
}

/* This value holds nothing on the heap when it is called. */
void OmfValue::copyFrom(const OmfValue& other) {
  switch (other.m_kind) {
    case kEVInt:
    case kEVEnum:
    case kEVID_D:
      m_payload.number = other.m_payload.number;
      break;
    case kEVString:
      // An arena text is copied onto the heap, so the copy never depends on the arena block.
      m_payload.pString = new std::string(other.text());
      break;
    case kEVListOfInteger:
    case kEVListOfID_D:
      // A null list stays null in the copy.
      m_payload.pList =
          other.m_payload.pList ? new IntegerList(*other.m_payload.pList) : nullptr;
      break;
    case kEVSetOfMonads:
      m_payload.pSOM = new SetOfMonads(*other.m_payload.pSOM);
      break;
    default:
      throwValueError("Unknown eEVKind");
  }
  m_kind = other.m_kind;
}

/* Leaves other as the integer 0, which owns nothing.  A text in an arena
 * stays there: this value takes a copy of its own (the arena may go
 * first), and out of memory here ends the program. */
void OmfValue::takeFrom(OmfValue& other) noexcept {
  m_payload = other.m_payload;
  m_kind = other.m_kind;
  m_textInArena = false;
  if (other.m_kind == kEVString && other.m_textInArena) {
    m_payload.pString = new std::string(other.text());
  }
  other.m_payload.number = 0;
  other.m_kind = kEVInt;
  other.m_textInArena = false;
}

void OmfValue::deleteContents() noexcept {
  switch (m_kind) {
    case kEVString:
      // An arena text belongs to the arena and is not freed here.
      if (!m_textInArena) {
        delete m_payload.pString;
      }
      break;
    case kEVListOfInteger:
    case kEVListOfID_D:
      delete m_payload.pList;
      break;
    case kEVSetOfMonads:
      delete m_payload.pSOM;
      break;
    default:
      break;
  }
  // Reset to the integer 0, so a later takeFrom or destruction finds nothing owned.
  m_payload.number = 0;
  m_kind = kEVInt;
  m_textInArena = false;
}

std::string OmfValue::getString() const {
  if (m_kind != kEVString) {
    throwValueError("OmfValue::getString() called when the OmfValue is not a string.");
  }
  return std::string(text());
}

SetOfMonads OmfValue::getSOM() const {
  if (m_kind != kEVSetOfMonads) {
    throwValueError("OmfValue::getSOM() called when the OmfValue is not a set of monads.");
  }
  return *m_payload.pSOM;
}

const IntegerList* OmfValue::getIntegerList() const {
  if (!isListKind(m_kind)) {
    throwValueError("OmfValue::getIntegerList() called when the OmfValue is neither a list "
                    "of integer, nor a list of ID_D.");
  }
  // May be null even for a list kind; callers must check.
  return m_payload.pList;
}

IntegerList* OmfValue::getIntegerList() {
  // Reuses the const overload, including its kind check.
  return const_cast<IntegerList*>(static_cast<const OmfValue&>(*this).getIntegerList());
}

std::string OmfValue::toString() const {
  switch (m_kind) {
    case kEVInt:
    case kEVEnum:
    case kEVID_D:
      return long2string(m_payload.number);
    case kEVString:
      return std::string(text());
    case kEVListOfInteger:
    case kEVListOfID_D:
      // A null list shows as the empty string; elements are separated by single blanks.
      return m_payload.pList ? m_payload.pList->getDelimitedString(" ") : "";
    case kEVSetOfMonads:
      return m_payload.pSOM->toString();
    default:
      throwValueError("Unknown kEVKind");
  }
}

/* A value without a constant in the cache shows its number. */
static std::string enumConstName(const EnumConstCache& cache, int32_t enumId, int32_t value) {
  const EnumConstInfo* info = cache.findByValue(enumId, value);
  return info ? info->getName() : long2string(value);
}

std::string OmfValue::toStringForFeatureType(FEATURE_TYPE type,
                                             const EnumConstCache& cache) const {
  // The feature type packs a base type and an enum id. An enum feature whose value is 3 shows the
  // name of constant 3 in that enum, or "3" if the cache has none.
  const FEATURE_TYPE base = type & FEATURE_TYPE_BASE_MASK;
  const int32_t enum_id = type & FEATURE_TYPE_ENUM_MASK;
  if (base == FEATURE_TYPE_ENUM && m_kind == kEVEnum) {
    return enumConstName(cache, enum_id, m_payload.number);
  }
  if (base == FEATURE_TYPE_LIST_OF_ENUM && m_kind == kEVListOfInteger) {
    // A leading blank, then each name followed by one blank: values 1 and 2 named a and b give " a
    // b ".
    std::string text = " ";
    const bool empty = m_payload.pList == nullptr || m_payload.pList->isEmpty();
    if (empty) {
      /* Unlike a plain list, an empty one still shows both blanks. */
      return "  ";
    }
    for (int32_t value : m_payload.pList->values()) {
      text += enumConstName(cache, enum_id, value);
      text += ' ';
    }
    return text;
  }
  return toString();
}

/* Operators 0-5 on the result of a three-way comparison. */
static bool orderHolds(int order, eComparisonOp op, const char* unknownOperator) {
  switch (op) {
    case kEqual:
      return order == 0;
    case kLessThan:
      return order < 0;
    case kGreaterThan:
      return order > 0;
    case kNotEqual:
      return order != 0;
    case kLessThanOrEqual:
      return order <= 0;
    case kGreaterThanOrEqual:
      return order >= 0;
    default:
      throwValueError(unknownOperator);
  }
}

bool OmfValue::compare(const OmfValue& other, eComparisonOp op) const {
  // Dispatches on the left operand's kind; each helper checks the right operand's kind and the
  // operator.
  switch (m_kind) {
    case kEVInt:
    case kEVEnum:
    case kEVID_D:
      return compareAtomic(other, op);
    case kEVString:
      return compareString(other, op);
    case kEVListOfInteger:
    case kEVListOfID_D:
      return compareList(other, op);
    case kEVSetOfMonads:
      return compareSOM(other, op);
    default:
      throwValueError("Unknown eEVKind");
  }
}

/* A list or a set on the right answers IN with the operands swapped. */
bool OmfValue::compareAtomic(const OmfValue& other, eComparisonOp op) const {
  switch (other.m_kind) {
    case kEVInt:
    case kEVEnum:
    case kEVID_D: {
      const int32_t left = m_payload.number;
      const int32_t right = other.m_payload.number;
      // The two numbers are reduced to -1, 0 or 1 before the operator is applied, whatever their
      // kinds among Int, Enum and ID_D.
      return orderHolds(left < right ? -1 : (left > right ? 1 : 0), op, "Unknown eEVKind");
    }
    case kEVString:
      throwValueError("kind is string");
    case kEVListOfInteger:
    case kEVListOfID_D:
      if (op != kIn) {
        throwValueError("operator is not kIn");
      }
      // Example: 5 IN a list holding 1 and 5 becomes list.compareList(5, kIn), which finds 5 and
      // returns true.
      return other.compareList(*this, kIn);
    case kEVSetOfMonads:
      if (op != kIn) {
        throwValueError("operator is not kIn");
      }
      return other.compareSOM(*this, kIn);
    default:
      throwValueError("Unknown eEVKind");
  }
}

/* std::string compares its bytes as unsigned, the shorter first on a common
 * prefix. */
bool OmfValue::compareString(const OmfValue& other, eComparisonOp op) const {
  if (other.m_kind != kEVString) {
    throwValueError("Kind is not EVString");
  }
  // std::string::compare gives only a sign, which orderHolds maps to the operator.
  const int order = text().compare(other.text());
  return orderHolds(order, op, "Unknown operator");
}

/* A null list counts as empty. */
bool OmfValue::compareList(const OmfValue& other, eComparisonOp op) const {
  // No ordering operators: only equality, IN and HAS are defined on lists.
  if (op != kEqual && op != kIn && op != kHas) {
    throwValueError("Op is neither kHas nor kIn, nor kEqual");
  }
  // A shared empty list, used whenever a payload pointer is null.
  static const IntegerList kEmpty;
  const IntegerList& list = m_payload.pList ? *m_payload.pList : kEmpty;
  // IN and HAS both test membership by a linear scan; the first equal element ends it with true.
  if (op != kEqual && isNumberKind(other.m_kind)) {
    for (int32_t element : list.values()) {
      if (element == other.m_payload.number) {
        return true;
      }
    }
    return false;
  }
  // Equality needs a list on both sides and compares them with IntegerList's ==; a number compared
  // for equality falls through and throws.
  if (op == kEqual && isListKind(other.m_kind)) {
    const IntegerList& right = other.m_payload.pList ? *other.m_payload.pList : kEmpty;
    return list == right;
  }
  throwValueError("Other must be an atomic value of either Int, ID_D or Enum type");
}

bool OmfValue::compareSOM(const OmfValue& other, eComparisonOp op) const {
  if (op != kEqual && op != kIn && op != kHas) {
    throwValueError("Op is neither kHas nor kIn nor kEqual");
  }
  // Only kEVInt is accepted as the member here, unlike compareList, which takes any number kind.
  // An Enum or ID_D on the right throws.
  if (op != kEqual && other.m_kind == kEVInt) {
    return m_payload.pSOM->isMember(other.m_payload.number);
  }
  // Equality needs a set of monads on both sides.
  if (op == kEqual && other.m_kind == kEVSetOfMonads) {
    return *m_payload.pSOM == *other.m_payload.pSOM;
  }
  throwValueError("Other must be an atomic value of Int, or a set of monads.");
}

/*
 * Feature values: the value of one feature of one object, and the operators
 * under which query conditions compare them.
 *
 * A value is a number (integer, enumeration-constant value or id_d), a text,
 * a list of integers or id_ds, or a set of monads.  It owns what it points
 * to: copies are deep and destruction frees the text, list or set.
 */
#ifndef OMF_VALUE_H
#define OMF_VALUE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "monadex/foundation/monadex_types.h"

class Arena;
class EnumConstCache;
class IntegerList;
class SetOfMonads;

/*
 * A feature's type code.  The low byte is the base type; bits 8-15 are
 * flags; bits 16-30 hold the enumeration's id for the enumeration types.
 */
typedef int32_t FEATURE_TYPE;

const FEATURE_TYPE FEATURE_TYPE_INTEGER = 0;
const FEATURE_TYPE FEATURE_TYPE_STRING = 1;
const FEATURE_TYPE FEATURE_TYPE_ASCII = 2;
const FEATURE_TYPE FEATURE_TYPE_ID_D = 3;
const FEATURE_TYPE FEATURE_TYPE_ENUM = 4;
const FEATURE_TYPE FEATURE_TYPE_SET_OF_MONADS = 5;
const FEATURE_TYPE FEATURE_TYPE_LIST_OF_INTEGER = 8;
const FEATURE_TYPE FEATURE_TYPE_LIST_OF_ID_D = 11;
const FEATURE_TYPE FEATURE_TYPE_LIST_OF_ENUM = 12;
const FEATURE_TYPE FEATURE_TYPE_WITH_INDEX = 0x100;
const FEATURE_TYPE FEATURE_TYPE_FROM_SET = 0x200;

const FEATURE_TYPE FEATURE_TYPE_BASE_MASK = 0xff;
const FEATURE_TYPE FEATURE_TYPE_ENUM_MASK = 0x7fff0000;
/* Enumeration ids are multiples of this: the code of every enumeration
 * type is at least this much. */
const FEATURE_TYPE FEATURE_TYPE_SMALLEST_ENUM_ID = 0x10000;

/* The fixed underlying types let a stray code from outside reach the
 * "Unknown" checks instead of being undefined. */
enum eEVKind : int32_t {
  kEVInt = 0,
  kEVEnum = 1,
  kEVID_D = 2,
  kEVString = 3,
  kEVListOfInteger = 4,
  kEVListOfID_D = 5,
  kEVSetOfMonads = 6
};

/* The numbering is shared by the query language, the query evaluation and
 * the SQL rendering of feature filters. */
enum eComparisonOp : int32_t {
  kEqual = 0,
  kLessThan = 1,
  kGreaterThan = 2,
  kNotEqual = 3,
  kLessThanOrEqual = 4,
  kGreaterThanOrEqual = 5,
  kTilde = 6,    /* regular-expression match; never evaluated here */
  kNotTilde = 7, /* regular-expression mismatch; never evaluated here */
  kIn = 8,
  kHas = 9
};

class OmfValue {
public:
  /* The integer 0; room in arrays that are filled afterwards. */
  OmfValue() : m_kind(kEVInt) { m_payload.number = 0; }
  /* kEVInt, kEVEnum or kEVID_D. */
  OmfValue(eEVKind kind, int32_t number);
  explicit OmfValue(const std::string& text);
  /* The text goes into the arena: no heap block, and nothing to free.
   * The value must not outlive the arena.  Copies, and values moved from
   * it, hold texts of their own. */
  OmfValue(Arena& arena, const char* text, size_t length);
  explicit OmfValue(const SetOfMonads& som);
  /* kEVListOfInteger or kEVListOfID_D.  The value owns list (which may be
   * null) from the call on; when the kind is refused, list is freed. */
  OmfValue(eEVKind kind, IntegerList* list);

  OmfValue(const OmfValue& other);
  OmfValue(OmfValue&& other) noexcept;
  OmfValue& operator=(const OmfValue& other);
  OmfValue& operator=(OmfValue&& other) noexcept;
  /* Numbers own nothing: no call for them. */
  ~OmfValue() {
    if (ownsContents()) {
      deleteContents();
    }
  }

  eEVKind getKind() const { return m_kind; }
  /* Whether destroying the value frees anything: false for numbers and
   * texts in an arena. */
  bool ownsContents() const { return m_kind >= kEVString && !m_textInArena; }

  /* The number of a kEVInt, kEVEnum or kEVID_D value, read unchecked. */
  int32_t getInt() const { return m_payload.number; }
  int32_t getEnum() const { return m_payload.number; }
  id_d_t getID_D() const { return m_payload.number; }

  std::string getString() const;
  SetOfMonads getSOM() const;
  /* The value's own list (possibly null); the value keeps it. */
  const IntegerList* getIntegerList() const;
  IntegerList* getIntegerList();

  std::string toString() const;
  /* Enumeration constants by name, for the enumeration types. */
  std::string toStringForFeatureType(FEATURE_TYPE type, const EnumConstCache& cache) const;

  /* Whether this value (the object's, on the left) stands in the relation
   * op to other (the query's, on the right). */
  bool compare(const OmfValue& other, eComparisonOp op) const;

private:
  void copyFrom(const OmfValue& other);
  void deleteContents() noexcept;
  void takeFrom(OmfValue& other) noexcept;

  bool compareAtomic(const OmfValue& other, eComparisonOp op) const;
  bool compareString(const OmfValue& other, eComparisonOp op) const;
  bool compareList(const OmfValue& other, eComparisonOp op) const;
  bool compareSOM(const OmfValue& other, eComparisonOp op) const;
  /* The characters of a kEVString value. */
  std::string_view text() const;

  /* A number, or the pointer to what the value owns; which one the kind
   * tells. */
  union Payload {
    int32_t number;
    std::string* pString;
    const uint32_t* pArenaText; /* its length, then its bytes */
    IntegerList* pList;
    SetOfMonads* pSOM;
  };

  Payload m_payload;
  eEVKind m_kind;
  /* kEVString: the text lies in an arena (pArenaText). */
  bool m_textInArena = false;
};

#endif

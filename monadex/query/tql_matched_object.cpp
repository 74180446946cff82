/*
 * Matched objects: their monads, their values and their values as text.
 */
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_query.h"
#include "monadex/query/tql_sheaf.h"

#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/inst_object.h"

const char SOURCE[] = "tql_sheaf";

/* A fetched object's kind is -5 - id_d, worked out without overflow. */
static int32_t kindOfFetchedObject(id_d_t id_d) {
  // The kind is computed in unsigned 32-bit arithmetic, so the subtraction wraps instead of
  // overflowing a signed int. For id_d 10: 0 - 10 - 5 wraps to 4294967281, which casts back to
  // -15; getID_D applies the same formula to -15 and gets 10.
  return static_cast<int32_t>(0u - static_cast<uint32_t>(id_d) - 5u);
}

// m_kind holds the id_d itself, which getID_D returns unchanged while it is non-negative.
MatchedObject::MatchedObject(id_d_t id_d, const SetOfMonads& monads, Sheaf* inner_sheaf,
                             ObjectBlockBase* block)
    : m_pObjectBlock(block), m_ringNext(nullptr), m_kind(id_d), m_arenaTag(0) {
  // The pointer must be null before setSheaf, because ownExtras allocates only when it reads null.
  m_more.extras = nullptr;
  setSheaf(inner_sheaf);
  // This throws on an empty set, since every matched object needs at least one monad.
  setMonads(monads);
}

// When both flags are set, focus wins over retrieve.
MatchedObject::MatchedObject(const SetOfMonads& monads, ObjectBlockBase* block, bool retrieve,
                             bool focus, Sheaf* inner_sheaf)
    : m_pObjectBlock(block),
      m_ringNext(nullptr),
      m_kind(focus ? kMOGapFocus : (retrieve ? kMOGapRetrieve : kMOGap)),
      m_arenaTag(0) {
  m_more.extras = nullptr;
  setSheaf(inner_sheaf);
  setMonads(monads);
}

// The single monad is kept inline as the range monad..monad. There is no block, so getMarks and
// the copy constructor leave the block alone for kMOEmpty.
MatchedObject::MatchedObject(monad_m monad)
    : m_pObjectBlock(nullptr),
      m_ringNext(nullptr),
      m_word1(monad),
      m_kind(kMOEmpty),
      m_arenaTag(0) {
  m_word2.first = monad;
  m_more.extras = nullptr;
}

// A fetched object keeps the InstObject in m_more rather than extras. valueAt reads its values
// from there, and addOmfValue refuses to add any.
MatchedObject::MatchedObject(const InstObject* object, ObjectBlockBase* block)
    : m_pObjectBlock(block),
      m_ringNext(nullptr),
      m_kind(kindOfFetchedObject(object->getID_D())),
      m_arenaTag(0) {
  m_more.inst = object;
  // An object of one monad-set element stores that range inline; any other object goes through
  // setMonads and gets its own copy of the set.
  if (object->hasOnlyOneMSE()) {
    m_word1 = object->last();
    m_word2.first = object->first();
  } else {
    SetOfMonads monads;
    object->getMonads(monads);
    setMonads(monads);
  }
}

// The ring link and arena tag start fresh rather than copied. A multi-range set is deep-copied,
// and so is an inner sheaf. Values are re-added one by one through addOmfValue, which sizes the
// vector from the copied block, so indices keep their positions and empty slots stay empty.
MatchedObject::MatchedObject(const MatchedObject& other)
    : m_pObjectBlock(other.m_kind == kMOEmpty ? nullptr : other.m_pObjectBlock),
      m_ringNext(nullptr),
      m_word1(other.m_word1),
      m_kind(other.m_kind),
      m_arenaTag(0) {
  if (other.hasOnlyOneRange()) {
    m_word2.first = other.m_word2.first;
  } else {
    m_word2.pSOM = new SetOfMonads(*other.m_word2.pSOM);
  }
  if (other.isFetched()) {
    m_more.inst = other.m_more.inst;
    return;
  }
  m_more.extras = nullptr;
  const Extras* theirs = other.extras();
  if (theirs == nullptr) {
    return;
  }
  if (theirs->sheaf) {
    setSheaf(new Sheaf(*theirs->sheaf));
  }
  if (theirs->values) {
    const int32_t count = static_cast<int32_t>(theirs->values->size());
    for (int32_t i = 0; i < count; ++i) {
      const OmfValue* value = (*theirs->values)[i].get();
      if (value) {
        addOmfValue(i, new OmfValue(*value));
      }
    }
  }
}

// The set is freed only when it is held out of line. Deleting the extras also frees the sheaf and
// values that they own through unique_ptr.
MatchedObject::~MatchedObject() {
  if (!hasOnlyOneRange()) {
    delete m_word2.pSOM;
  }
  delete extras();
}

void MatchedObject::dispose(MatchedObject* mo) { SheafArena::dispose(mo); }

// The extras are allocated lazily, on the first sheaf or value added.
MatchedObject::Extras& MatchedObject::ownExtras() {
  if (m_more.extras == nullptr) {
    m_more.extras = new Extras();
  }
  return *m_more.extras;
}

/* Most matched objects have no inner sheaf, and so no extras. */
void MatchedObject::setSheaf(Sheaf* inner_sheaf) {
  // A null sheaf leaves the extras unallocated. A non-null one is owned from here on and replaces,
  // and frees, any earlier sheaf.
  if (inner_sheaf) {
    ownExtras().sheaf.reset(inner_sheaf);
  }
}

Sheaf* MatchedObject::getSheaf() const {
  const Extras* own = extras();
  return own ? own->sheaf.get() : nullptr;
}

// The caller takes ownership of the sheaf; the extras stay, holding a null sheaf.
Sheaf* MatchedObject::takeSheaf() {
  Extras* own = extras();
  return own ? own->sheaf.release() : nullptr;
}

/* Every object and gap has at least one monad; one range is kept inline. */
void MatchedObject::setMonads(const SetOfMonads& monads) {
  if (monads.isEmpty()) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "A matched object cannot have an empty set of monads.");
  }
  // {3-7} is stored as m_word1 = 7 and first = 3. {1-2, 5-9} is stored as m_word1 = -9 plus a heap
  // copy, and getLast negates the -9 back to 9.
  if (monads.hasOnlyOneRange()) {
    m_word1 = monads.last();
    m_word2.first = monads.first();
  } else {
    m_word1 = -monads.last();
    m_word2.pSOM = new SetOfMonads(monads);
  }
}

// Kinds between kMOInstObjectBase and 0 (gaps and empty) have no id_d.
id_d_t MatchedObject::getID_D() const {
  if (m_kind >= 0) {
    return m_kind;
  }
  if (m_kind <= kMOInstObjectBase) {
    // This is the inverse of kindOfFetchedObject: a kind of -15 gives the id_d 10.
    return static_cast<id_d_t>(0u - static_cast<uint32_t>(m_kind) - 5u);
  }
  return NIL;
}

monad_m MatchedObject::getFirst() const {
  return hasOnlyOneRange() ? m_word2.first : m_word2.pSOM->first();
}

monad_m MatchedObject::getLast() const { return hasOnlyOneRange() ? m_word1 : -m_word1; }

SetOfMonads MatchedObject::getMonads() const {
  // Either a new set is built from the inline range, or the stored set is copied.
  return hasOnlyOneRange() ? SetOfMonads(m_word2.first, m_word1) : *m_word2.pSOM;
}

void MatchedObject::addOmfValue(int32_t index, OmfValue* value) {
  // The value is wrapped first, so it is freed if any of the throws below fire.
  std::unique_ptr<OmfValue> owned(value);
  if (m_kind <= kMOInstObjectBase) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "MatchedObject::addOmfValue called even though m_values is a const "
                  "InstObject*.  You cannot do this!");
  }
  Extras* own = extras();
  if (own == nullptr || !own->values) {
    if (!m_pObjectBlock) {
      MONADEX_THROW(MonadexException, SOURCE, "pObjectBlock was 0");
    }
    // The vector gets one slot per feature-retrieval feature of the block; a later add into a
    // filled slot frees the earlier value.
    own = &ownExtras();
    own->values.reset(new std::vector<std::unique_ptr<OmfValue>>(
        m_pObjectBlock->getNoOfFeatureRetrievalFeatures()));
  }
  std::vector<std::unique_ptr<OmfValue>>& values = *own->values;
  if (index < 0 || static_cast<size_t>(index) >= values.size()) {
    MONADEX_THROW(
        MonadexException, SOURCE,
        "MatchedObject::addOmfValue: index " + long2string(index) + " out of range.");
  }
  values[index] = std::move(owned);
}

const OmfValue* MatchedObject::getOmfValue(int32_t index) const { return valueAt(index); }

/* Null where there is no value; a fetched object's values are its own. */
const OmfValue* MatchedObject::valueAt(int32_t index) const {
  if (index < 0) {
    return nullptr;
  }
  if (isFetched()) {
    return index < m_more.inst->getNoOfValues() ? m_more.inst->getFeature(index) : nullptr;
  }
  const Extras* own = extras();
  if (own == nullptr || !own->values || static_cast<size_t>(index) >= own->values->size()) {
    return nullptr;
  }
  return (*own->values)[index].get();
}

// A fetched object counts as having values even when its value count is zero.
bool MatchedObject::hasValues() const {
  if (isFetched()) {
    return true;
  }
  const Extras* own = extras();
  return own != nullptr && own->values != nullptr;
}

/* "(1,2)"; or "(,1,2,)" for id_ds, where every element has a comma on
 * either side. */
static std::string listText(const std::list<std::string>& elements, bool id_ds) {
  // Without id_ds, a comma goes only after the "(" has been followed by something. Empty input
  // gives "()" in both modes.
  std::string text = "(";
  for (const std::string& element : elements) {
    if (id_ds || text.size() > 1) {
      text += ',';
    }
    text += element;
  }
  if (id_ds && !elements.empty()) {
    text += ',';
  }
  return text + ")";
}

std::string MatchedObject::getFeatureAsString(int32_t index) const {
  const OmfValue* value = valueAt(index);
  if (value == nullptr) {
    throw MonadexException("MatchedObject::getFeatureAsString: index out of range");
  }
  switch (value->getKind()) {
    case kEVInt:
      return long2string(value->getInt());
    case kEVEnum:
      // The enum name is looked up through the block's feature-retrieval feature at the same
      // index, so value indices must match the block's features.
      return m_pObjectBlock->getFeatureRetrievalFeature(index)->getEnumConstName(
          value->getEnum());
    case kEVID_D:
      return id_d2string(value->getID_D());
    case kEVString:
      return value->getString();
    case kEVListOfInteger:
    case kEVListOfID_D: {
      // A list of integers is printed as enum constant names when the retrieved type is a list of
      // enums. A null list prints as "()".
      const bool is_enum =
          value->getKind() == kEVListOfInteger &&
          (m_pObjectBlock->getFeatureRetrievalFeature(index)->getRetrievedType() &
           FEATURE_TYPE_BASE_MASK) == FEATURE_TYPE_LIST_OF_ENUM;
      std::list<std::string> elements;
      if (const IntegerList* list = value->getIntegerList()) {
        for (int32_t element : list->values()) {
          elements.push_back(
              is_enum ? m_pObjectBlock->getFeatureRetrievalFeature(index)->getEnumConstName(
                            element)
                      : long2string(element));
        }
      }
      return listText(elements, value->getKind() == kEVListOfID_D);
    }
    case kEVSetOfMonads:
      return value->toString();
    default:
      MONADEX_THROW(MonadexException, SOURCE, "getFeatureAsString: Unknown OmfValue kind.");
  }
}

std::string MatchedObject::getObjectTypeName() const {
  // Negative kinds above kMOInstObjectBase get the fixed type name without touching the block.
  if (m_kind < 0 && m_kind > kMOInstObjectBase) {
    return kPowMObjectTypeName;
  }
  return m_pObjectBlock->getObjectTypeName();
}

std::string MatchedObject::getMarks() const {
  // An object of kind kMOEmpty has no block, so it is not dereferenced.
  return m_kind == kMOEmpty ? std::string() : m_pObjectBlock->getMarks();
}

bool MatchedObject::sheafIsEmpty() const {
  const Sheaf* sheaf = getSheaf();
  // The sheaf counts as empty when there is no sheaf, when it failed, or when its straw list is
  // empty.
  return !sheaf || sheaf->isFail() || sheaf->get_plist()->isEmpty();
}

bool MatchedObject::isWritten() const {
  switch (m_kind) {
    case kMOGapRetrieve:
    case kMOGapFocus:
      return true;
    case kMOEmpty:
    case kMOGap:
      return false;
    default:
      // Objects are written unless their block says kNoRetrieve.
      return m_pObjectBlock->getRetrieval() != kNoRetrieve;
  }
}

bool MatchedObject::getFocus() const {
  if (m_kind == kMOGapFocus) {
    return true;
  }
  // A focus gap is always in focus; an object is in focus only when its block retrieves with
  // focus.
  return isObject() && m_pObjectBlock->getRetrieval() == kRetrieveFocus;
}

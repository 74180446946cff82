/*
 * Flat sheaves: matched objects regrouped by object type.
 */
#include "monadex/query/tql_sheaf.h"

#include <utility>

#include "monadex/foundation/arena.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/omfdb/inst.h"
#include "monadex/query/tql_query.h"

const char SOURCE[] = "tql_sheaf";

/* Matched-object pointers are kept one after another in chunks of this
 * size, so a big flat straw grows without moving what it holds. */
static const int32_t kFlatStrawChunkSize = 0x80000;

/* The key of the matches that are not objects (empty matches and gaps). */
static const id_d_t kNotObjectsKey = -1;

/*
 * FlatStraw
 */

FlatStraw::FlatStraw(const std::string& object_type_name)
    : m_matchedObjects(new Arena(kFlatStrawChunkSize)),
      m_pObjectBlock(nullptr),
      m_objectTypeName(object_type_name) {}

/* The set is bounded to the whole universe once: every object is read. */
FlatStraw::FlatStraw(const std::string& object_type_name, Inst* objects,
                     ObjectBlockBase* block)
    : m_objects(objects), m_pObjectBlock(block), m_objectTypeName(object_type_name) {
  m_objects->setMonads(SetOfMonads(1, MAX_MONAD));
}

FlatStraw::~FlatStraw() {
  if (m_matchedObjects) {
    FlatStrawConstIterator it(this);
    while (it.hasNext()) {
      MatchedObject::dispose(it.next());
    }
  }
}

void FlatStraw::addMO(MatchedObject* mo) {
  if (!m_matchedObjects) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "Error: FlatStraw::addMO() was called, even though this was not an "
                  "Arena-based FlatStraw.");
  }
  void* room = m_matchedObjects->allocate(static_cast<int32_t>(sizeof(MatchedObject*)));
  *static_cast<MatchedObject**>(room) = mo;
}

/*
 * FlatStrawConstIterator
 */

FlatStrawConstIterator::FlatStrawConstIterator(const FlatStraw* straw) : m_straw(straw) {
  if (straw->m_matchedObjects) {
    m_arenaIterator.reset(new ArenaConstIterator(static_cast<int32_t>(sizeof(MatchedObject*)),
                                                 straw->m_matchedObjects.get()));
  } else {
    m_objects = straw->m_objects->getConstIterator();
  }
}

FlatStrawConstIterator::FlatStrawConstIterator(FlatStrawConstIterator&& other) noexcept
    : m_straw(other.m_straw),
      m_arenaIterator(std::move(other.m_arenaIterator)),
      m_objects(other.m_objects) {
  m_temporaries[0] = std::move(other.m_temporaries[0]);
  m_temporaries[1] = std::move(other.m_temporaries[1]);
}

FlatStrawConstIterator::~FlatStrawConstIterator() {}

bool FlatStrawConstIterator::hasNext() const {
  return m_arenaIterator ? m_arenaIterator->hasNext() : m_objects.hasNext();
}

MatchedObject* FlatStrawConstIterator::next() {
  if (m_arenaIterator) {
    return *static_cast<MatchedObject* const*>(m_arenaIterator->next());
  }
  return wrapInstObject(m_objects.next());
}

/* The matched object of two steps back goes; the caller may still hold
 * the one of the step before. */
MatchedObject* FlatStrawConstIterator::wrapInstObject(const InstObject* object) {
  m_temporaries[0] = std::move(m_temporaries[1]);
  m_temporaries[1].reset(new MatchedObject(object, m_straw->m_pObjectBlock));
  return m_temporaries[1].get();
}

/*
 * FlatSheaf
 */

FlatSheaf::FlatSheaf() : m_allObjectTypes(true), m_failed(false) {}

FlatSheaf::FlatSheaf(const FlatSheafObjectTypes& object_types)
    : m_allObjectTypes(false), m_failed(false) {
  for (const std::pair<id_d_t, std::string>& type : object_types) {
    createFlatStraw(type.first, type.second);
  }
}

/* The straws first: their matched objects point into the block copies. */
FlatSheaf::~FlatSheaf() {
  m_straws.clear();
  m_pOBBVec.reset();
}

FlatStraw* FlatSheaf::createFlatStraw(id_d_t object_type_id,
                                      const std::string& object_type_name) {
  FlatStraw* straw = new FlatStraw(object_type_name);
  setFlatStraw(object_type_id, straw);
  return straw;
}

void FlatSheaf::setFlatStraw(id_d_t object_type_id, FlatStraw* straw) {
  m_straws[object_type_id].reset(straw);
}

bool FlatSheaf::addMO(MatchedObject* mo) {
  const id_d_t key = mo->isObject() ? mo->getObjectBlock()->getObjectTypeId() : kNotObjectsKey;
  auto found = m_straws.find(key);
  if (found == m_straws.end()) {
    if (!m_allObjectTypes) {
      return false;
    }
    createFlatStraw(key, mo->getObjectTypeName())->addMO(mo);
    return true;
  }
  found->second->addMO(mo);
  return true;
}

void FlatSheaf::setObjectBlockCopies(std::unique_ptr<ObjectBlockCopies> copies) {
  m_pOBBVec = std::move(copies);
}

FlatStraw* FlatSheafConstIterator::next() {
  if (!hasNext()) {
    MONADEX_THROW(MonadexException, SOURCE, "hasNext() was false");
  }
  FlatStraw* straw = m_current->second.get();
  ++m_current;
  return straw;
}

/*
 * Flattening
 */

/* Straw by straw, each matched object before those of its inner sheaf;
 * the sheaf's straws are emptied and deleted on the way. */
static void flattenInto(FlatSheaf& flat, Sheaf& sheaf) {
  if (sheaf.isFail()) {
    return;
  }
  ListOfStraws* straws = sheaf.get_plist();
  while (Straw* taken = straws->takeFirst()) {
    StrawPtr straw(taken);
    while (MatchedObject* taken_mo = straw->takeFirst()) {
      MatchedObjectPtr mo(taken_mo);
      std::unique_ptr<Sheaf> inner(mo->takeSheaf());
      if (flat.addMO(mo.get())) {
        mo.release();
      }
      if (inner) {
        flattenInto(flat, *inner);
      }
    }
  }
}

FlatSheaf* flattenSheaf(const FlatSheafObjectTypes& object_types, Sheaf*& sheaf) {
  if (sheaf == nullptr) {
    return nullptr;
  }
  std::unique_ptr<Sheaf> owned(sheaf);
  sheaf = nullptr;
  std::unique_ptr<FlatSheaf> flat(object_types.empty() ? new FlatSheaf()
                                                       : new FlatSheaf(object_types));
  if (owned->isFail()) {
    flat->setFail(true);
  } else {
    flattenInto(*flat, *owned);
  }
  flat->setObjectBlockCopies(owned->takeObjectBlockCopies());
  flat->keepArena(owned->getArena());
  return flat.release();
}

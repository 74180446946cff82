/*
 * The results of topographic queries: sheaves of straws of matched
 * objects, and flat sheaves that regroup them by object type.
 *
 * A Sheaf is a list of straws, each straw one way in which the query's
 * block sequence matched; a failed sheaf has no list at all (no start monad
 * gave a match, or the search was stopped), an empty one has a list without
 * straws.  A Straw is a sequence of MatchedObjects, and a MatchedObject
 * stands for one object, gap or empty stretch and may carry the inner sheaf
 * of the blocks nested in its block.  A FlatSheaf files matched objects
 * under their object type, one FlatStraw each.
 *
 * Ownership: a sheaf owns its straws, a straw its matched objects, a
 * matched object its inner sheaf, its monads and its values.  The object
 * blocks that matched objects point to are not theirs: they are the copies
 * of the query's blocks that the top-level sheaf (or flat sheaf) of a
 * result owns, so no matched object may outlive that top-level sheaf.
 *
 * Storage: retrieval makes its straws and matched objects in the
 * SheafArena of its statement, one pointer bump each, and moves them from
 * list to list by relinking.  Every sheaf made by the retrieval (inner ones
 * too) and every flat sheaf made from one shares that arena, so the memory
 * stays as long as any of them lives, even after the statement is gone.
 * Straws and matched objects made with new (as callers outside retrieval
 * make them) are deleted as before; dispose() tells the two apart.
 *
 * Retrieval builds sheaves, statements flatten them, the application reads
 * them with the iterators and getFeatureAsString, and the writers of
 * tql_sheaf_output.cpp print them as console text, XML and JSON.
 */
#ifndef MONADEX_QUERY_TQL_SHEAF_H
#define MONADEX_QUERY_TQL_SHEAF_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/arena.h"
#include "monadex/foundation/llist.h"
#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"
#include "monadex/omfdb/inst.h"
#include "monadex/query/tql_packed_straws.h"
#include "monadex/query/tql_query.h"

class ArenaConstIterator;
class Inst;
class InstObject;
class MatchedObject;
class OmfOutput;
class OmfValue;
class Sheaf;
class Straw;

class SheafConstIterator;
typedef LringConstIterator<MatchedObject> StrawConstIterator;

/*
 * The arena of one statement's straws and matched objects.  A record given
 * back during retrieval (a straw that led nowhere, a matched object that
 * is not retrieved) goes on a free list of its size and is handed out
 * again, so the arena grows with what retrieval holds at once, not with
 * all it ever made.  A record given back at another time just stays until
 * the arena goes.
 *
 * Each arena has a tag, never 0, that its records carry, so that a record
 * is only ever recycled into the arena it came from.
 */
class SheafArena : public Arena {
public:
  /* The size of the buffers that each thread keeps for reuse: a statement
   * takes its chunks from those its thread gave back before, rather than
   * having the heap fault fresh pages in for every big result.  The chunks
   * go back into keeping when the last sheaf using them goes. */
  static const int32_t kChunkSize = ArenaChunk::kKeptBufferSize;

  SheafArena();

  uint32_t getTag() const { return m_tag; }
  /* Room for a record of the given size (that of a Straw or of a
   * MatchedObject), from the free list first. */
  void* allocateRecord(int32_t size);

  /* While a Recycling lives, records of this arena given back on its
   * thread go on the arena's free lists. */
  class Recycling {
  public:
    explicit Recycling(SheafArena* arena);
    ~Recycling();
    Recycling(const Recycling&) = delete;
    Recycling& operator=(const Recycling&) = delete;

  private:
    SheafArena* m_previous;
  };

  /* Takes back a record whose object is destroyed, when its arena is the
   * one recycling on this thread. */
  static void giveBack(void* record, int32_t size, uint32_t tag);

  /* Deletes a record (a Straw or a MatchedObject) made with new; destroys
   * one made in an arena in place and gives its room back. */
  template <class Record>
  static void dispose(Record* record) {
    if (record == nullptr) {
      return;
    }
    const uint32_t tag = record->m_arenaTag;
    if (tag == 0) {
      delete record;
      return;
    }
    record->~Record();
    giveBack(record, static_cast<int32_t>(sizeof(Record)), tag);
  }

private:
  struct FreeRecord {
    FreeRecord* next;
  };
  FreeRecord*& freeListFor(int32_t size);

  uint32_t m_tag;
  FreeRecord* m_freeStraws;
  FreeRecord* m_freeMatchedObjects;
};

/* The kinds of matched objects that are not retrieved objects (whose kind
 * is their id_d, 0 or more). */
const int32_t kMOEmpty = -1;          /* an empty match over one monad */
const int32_t kMOGap = -2;            /* a gap or power block, not retrieved */
const int32_t kMOGapRetrieve = -3;    /* a gap or power block, retrieved */
const int32_t kMOGapFocus = -4;       /* a gap or power block, focus */
const int32_t kMOInstObjectBase = -5; /* -5 - id_d: an object of a fetched set */

class MatchedObject {
public:
  /* A retrieved object; its kind is its id_d. */
  MatchedObject(id_d_t id_d, const SetOfMonads& monads, Sheaf* inner_sheaf,
                ObjectBlockBase* block);
  /* A gap or power block match. */
  MatchedObject(const SetOfMonads& monads, ObjectBlockBase* block, bool retrieve, bool focus,
                Sheaf* inner_sheaf);
  /* An empty match over one monad. */
  explicit MatchedObject(monad_m monad);
  /* An object of a fetched set, standing for it while it is read; the
   * object's values are read from it, not copied. */
  MatchedObject(const InstObject* object, ObjectBlockBase* block);
  /* Deep, except that the block and a fetched object are shared. */
  MatchedObject(const MatchedObject& other);
  MatchedObject& operator=(const MatchedObject&) = delete;
  ~MatchedObject();

  /* A matched object made in the arena, with the arguments of one of the
   * constructors above. */
  template <typename... Args>
  static MatchedObject* newIn(SheafArena& arena, Args&&... args) {
    void* room = arena.allocateRecord(static_cast<int32_t>(sizeof(MatchedObject)));
    MatchedObject* mo = new (room) MatchedObject(std::forward<Args>(args)...);
    mo->m_arenaTag = arena.getTag();
    return mo;
  }
  /* Deletes a matched object made with new; destroys one made in an
   * arena in place. */
  static void dispose(MatchedObject* mo);
  bool isInArena() const { return m_arenaTag != 0; }

  int32_t getKind() const { return m_kind; }
  /* Retrieved objects and fetched objects are objects; the rest are not. */
  bool isObject() const { return m_kind >= 0 || m_kind <= kMOInstObjectBase; }
  /* NIL for what is not an object. */
  id_d_t getID_D() const;

  monad_m getFirst() const;
  monad_m getLast() const;
  bool hasOnlyOneRange() const { return m_word1 >= 0; }
  SetOfMonads getMonads() const;

  /* Stores the value (owned from then on) at index, below the number of
   * the block's features to retrieve. */
  void addOmfValue(int32_t index, OmfValue* value);
  /* Null for a negative index, one beyond the values, or no values. */
  const OmfValue* getOmfValue(int32_t index) const;
  bool hasValues() const;
  /* The value at index as text; enumeration constants by name. */
  std::string getFeatureAsString(int32_t index) const;

  /* "pow_m" for the matches that are not objects. */
  std::string getObjectTypeName() const;
  std::string getMarks() const;
  ObjectBlockBase* getObjectBlock() const { return m_pObjectBlock; }

  Sheaf* getSheaf() const;
  /* The inner sheaf, now the caller's. */
  Sheaf* takeSheaf();
  /* No inner sheaf, a failed one, or one without straws. */
  bool sheafIsEmpty() const;

  /* Whether the result forms write this matched object: gaps marked
   * retrieve or focus always, empty matches and plain gaps never, objects
   * unless their block is NORETRIEVE. */
  bool isWritten() const;
  /* Focus gaps, and objects of a FOCUS block. */
  bool getFocus() const;

  /* The result forms (tql_sheaf_output.cpp); inner sheaves are written
   * when asked for. */
  void printConsole(OmfOutput* out, bool print_sheaf) const;
  void printXML(OmfOutput* out, bool print_sheaf) const;
  void printJSON(OmfOutput* out, bool print_sheaf) const;

private:
  friend class Lring<MatchedObject>;
  friend class SheafArena;

  /* What few matched objects have: an inner sheaf, values of their own. */
  struct Extras {
    std::unique_ptr<Sheaf> sheaf;
    /* Null until the first value is added. */
    std::unique_ptr<std::vector<std::unique_ptr<OmfValue>>> values;
  };

  bool isFetched() const { return m_kind <= kMOInstObjectBase; }
  /* Null for a fetched object and for one without extras. */
  Extras* extras() const { return isFetched() ? nullptr : m_more.extras; }
  /* Made when first needed; never for a fetched object. */
  Extras& ownExtras();
  void setSheaf(Sheaf* inner_sheaf);
  void setMonads(const SetOfMonads& monads);
  const OmfValue* valueAt(int32_t index) const;
  /* The text of a value for the console form. */
  std::string consoleValue(int32_t index) const;
  /* The type word and text of a value for the XML and JSON forms. */
  std::string featureValueText(int32_t index, const char*& type_word) const;

  ObjectBlockBase* m_pObjectBlock; /* not owned; null for an empty match */
  MatchedObject* m_ringNext;       /* the straw's link */
  union {
    monad_m first;
    SetOfMonads* pSOM; /* owned */
  } m_word2;
  /* Kinds -5 and below: the fetched object, whose values they read (not
   * owned).  Others: the extras, owned, null while there are none. */
  union {
    Extras* extras;
    const InstObject* inst;
  } m_more;
  /* One range: m_word1 is its last monad and m_word2.first its first.  Two
   * or more: m_word1 is minus the last monad and m_word2.pSOM the set. */
  monad_m m_word1;
  int32_t m_kind;
  uint32_t m_arenaTag; /* 0: made with new */
};

class Straw {
public:
  Straw();
  /* Deep. */
  Straw(const Straw& other);
  Straw& operator=(const Straw&) = delete;
  ~Straw();

  /* A new empty straw in the arena. */
  static Straw* newIn(SheafArena& arena);
  /* Deletes a straw made with new; destroys one made in an arena in
   * place.  Its matched objects go with it. */
  static void dispose(Straw* straw);
  bool isInArena() const { return m_arenaTag != 0; }

  /* Takes the matched object; the straw's last monad grows to its last. */
  void append(MatchedObject* mo);
  /* Copies of the other straw's matched objects go in front, in order; the
   * last monad stays.  With an arena the copies are made in it. */
  void prepend(const Straw& other, SheafArena* arena = nullptr);
  /* The other straw's matched objects themselves go in front, in order,
   * and the other is left empty; the last monad stays. */
  void prependMoved(Straw& other);
  /* Unlinks the first matched object and gives it; null when empty. */
  MatchedObject* takeFirst() { return m_list.takeFirst(); }

  /* The greatest last monad of what was appended; 0 when empty. */
  monad_m getLast() const { return m_last; }
  bool isEmpty() const { return m_list.isEmpty(); }
  StrawConstIterator constIterator() const { return StrawConstIterator(&m_list); }

  /* Lets go of the matched objects without deleting them, for whoever has
   * taken them over. */
  void forgetMatchedObjects();

private:
  friend class Lring<Straw>;
  friend class SheafArena;

  void deleteMatchedObjects();

  Lring<MatchedObject> m_list;
  Straw* m_ringNext; /* the list of straws' link */
  monad_m m_last;
  uint32_t m_arenaTag; /* 0: made with new */
};

/* Disposes of straws and matched objects held by unique_ptr. */
struct StrawDisposer {
  void operator()(Straw* straw) const { Straw::dispose(straw); }
};
struct MatchedObjectDisposer {
  void operator()(MatchedObject* mo) const { MatchedObject::dispose(mo); }
};
typedef std::unique_ptr<Straw, StrawDisposer> StrawPtr;
typedef std::unique_ptr<MatchedObject, MatchedObjectDisposer> MatchedObjectPtr;

/*
 * Stands on the straws of a list in turn.  The straws of a list made of
 * packed straws are made as they are read: next() makes the straw it gives
 * (one matched object, no inner sheaf) in room the iterator owns, and the
 * iterator keeps the last two it made.  So a straw, and a matched object
 * read from it, from such a list lives until the iterator has given two
 * more straws or is gone; one that must live longer is copied.  A list
 * that is changed (flattening, taking straws) makes its straws real first,
 * and from then on they live as long as the list.  The straws of other
 * lists live as long as their list, whatever the iterator does.
 */
class SheafConstIterator {
public:
  /* At the list's first straw; with no list, at the end. */
  explicit SheafConstIterator(const Lring<Straw>* list)
      : m_ring(list), m_packed(nullptr), m_position(0), m_made(nullptr) {}
  explicit SheafConstIterator(const PackedStraws& packed)
      : m_ring(nullptr), m_packed(&packed), m_position(0), m_made(nullptr) {}
  SheafConstIterator(SheafConstIterator&& other) noexcept
      : m_ring(other.m_ring),
        m_packed(other.m_packed),
        m_position(other.m_position),
        m_made(other.m_made) {
    other.m_made = nullptr;
  }
  SheafConstIterator(const SheafConstIterator&) = delete;
  SheafConstIterator& operator=(const SheafConstIterator&) = delete;
  ~SheafConstIterator() {
    if (m_made) {
      dropMade();
    }
  }

  bool hasNext() const { return m_packed ? m_position < m_packed->size() : m_ring.hasNext(); }
  /* The straw stood on, then on to the next. */
  Straw* next() { return m_packed ? nextPacked() : m_ring.next(); }
  /* The straw stood on, or null at the end. */
  Straw* current();

  /* The room in which straws of packed straws are made. */
  class Made;

private:
  Straw* nextPacked();
  void dropMade();

  LringConstIterator<Straw> m_ring;
  const PackedStraws* m_packed;
  int64_t m_position;
  Made* m_made; /* owned; made at the first packed straw */
};

class ListOfStraws {
public:
  ListOfStraws() {}
  /* A list of the packed straws, taken over; they must not be empty. */
  explicit ListOfStraws(std::unique_ptr<PackedStraws> packed);
  /* Deep. */
  ListOfStraws(const ListOfStraws& other);
  ListOfStraws& operator=(const ListOfStraws&) = delete;
  ~ListOfStraws();

  void appendStraw(Straw* straw);
  void appendCopies(const ListOfStraws& other);
  /* Moves the other list's straws to the end and deletes the other list. */
  void appendList(ListOfStraws* other);
  /* The other list's straws at positions start to start+n (from 0, both
   * ends included), moved; deletes the other list; the number taken. */
  int32_t takeRange(ListOfStraws* other, int32_t start, int32_t n);
  /* Per straw of the other list, a straw of its written matched objects,
   * moved; straws left empty are dropped; deletes the other list; the
   * number appended. */
  int32_t appendRetrieved(ListOfStraws* other);
  /* Copies of the straw's matched objects in front of every straw; a list
   * without straws gets one copy of the straw. */
  void prependToAll(const Straw& straw);
  /* Deletes every straw. */
  void clear();
  /* The straws, now the caller's; the list is left empty. */
  std::vector<StrawPtr> releaseStraws();
  /* Unlinks the first straw and gives it; null when empty. */
  Straw* takeFirst() {
    if (m_packed) {
      unpack();
    }
    return m_list.takeFirst();
  }
  void swap(ListOfStraws& other);

  bool isEmpty() const { return m_list.isEmpty() && !m_packed; }
  SheafConstIterator constIterator() const {
    return m_packed ? SheafConstIterator(*m_packed) : SheafConstIterator(&m_list);
  }
  /* Whether the straws are still packed. */
  bool isPacked() const { return m_packed != nullptr; }
  /* Makes packed straws real straws (made with new), in order. */
  void unpack();

private:
  Lring<Straw> m_list;
  /* While set, the straws; m_list is then empty. */
  std::unique_ptr<PackedStraws> m_packed;
};

class Sheaf {
public:
  /* An empty list of straws; none when failed. */
  explicit Sheaf(bool failed);
  /* Takes the list. */
  explicit Sheaf(ListOfStraws* list);
  /* A deep copy of the straws.  Only a sheaf without block copies can be
   * copied. */
  Sheaf(const Sheaf& other);
  Sheaf& operator=(const Sheaf&) = delete;
  ~Sheaf();

  bool isFail() const { return !m_plist; }
  /* At the first straw; at the end at once for a failed sheaf. */
  SheafConstIterator constIterator() const;
  ListOfStraws* get_plist() const { return m_plist.get(); }

  void setObjectBlockCopies(std::unique_ptr<ObjectBlockCopies> copies);
  std::unique_ptr<ObjectBlockCopies> takeObjectBlockCopies();
  const ObjectBlockCopies* getObjectBlockCopies() const { return m_pOBBVec.get(); }

  /* The arena that holds straws or matched objects of this sheaf, kept
   * while the sheaf lives. */
  void keepArena(const std::shared_ptr<SheafArena>& arena) { m_arena = arena; }
  const std::shared_ptr<SheafArena>& getArena() const { return m_arena; }

  void printConsole(OmfOutput* out) const;
  void printXML(OmfOutput* out) const;
  void printJSON(OmfOutput* out) const;
  static void printDTD(OmfOutput* out);

private:
  std::shared_ptr<SheafArena> m_arena; /* goes last */
  std::unique_ptr<ListOfStraws> m_plist;
  std::unique_ptr<ObjectBlockCopies> m_pOBBVec;
};

/* The empty (not failed) sheaf that the writers show in place of a
 * matched object's missing or empty inner sheaf.  One for the process. */
const Sheaf& theEmptySheaf();

class FlatStraw;

/* Stands on the matched objects of a flat straw in turn.  For a straw of
 * fetched objects it makes a matched object for the object it stands on
 * and keeps the last two it made; they are gone with the iterator. */
class FlatStrawConstIterator {
public:
  explicit FlatStrawConstIterator(const FlatStraw* straw);
  FlatStrawConstIterator(FlatStrawConstIterator&& other) noexcept;
  FlatStrawConstIterator(const FlatStrawConstIterator&) = delete;
  FlatStrawConstIterator& operator=(const FlatStrawConstIterator&) = delete;
  ~FlatStrawConstIterator();

  bool hasNext() const;
  MatchedObject* next();

private:
  MatchedObject* wrapInstObject(const InstObject* object);

  const FlatStraw* m_straw;
  std::unique_ptr<ArenaConstIterator> m_arenaIterator;
  InstSkipListConstIterator m_objects; /* the fetched form */
  std::unique_ptr<MatchedObject> m_temporaries[2];
};

class FlatStraw {
public:
  /* A straw of matched objects, filled with addMO. */
  explicit FlatStraw(const std::string& object_type_name);
  /* A straw of the objects of a fetched set (owned), all of them. */
  FlatStraw(const std::string& object_type_name, Inst* objects, ObjectBlockBase* block);
  FlatStraw(const FlatStraw&) = delete;
  FlatStraw& operator=(const FlatStraw&) = delete;
  ~FlatStraw();

  /* Takes the matched object; only for a straw of matched objects. */
  void addMO(MatchedObject* mo);
  const std::string& getObjectTypeName() const { return m_objectTypeName; }
  FlatStrawConstIterator constIterator() const { return FlatStrawConstIterator(this); }

private:
  friend class FlatStrawConstIterator;

  std::unique_ptr<Arena> m_matchedObjects; /* pointers, one after another */
  std::unique_ptr<Inst> m_objects;
  ObjectBlockBase* m_pObjectBlock; /* not owned */
  std::string m_objectTypeName;
};

/* The object types to flatten into: (object type id, name) pairs. */
typedef std::list<std::pair<id_d_t, std::string>> FlatSheafObjectTypes;

class FlatSheafConstIterator {
public:
  typedef std::map<id_d_t, std::unique_ptr<FlatStraw>> Map;
  explicit FlatSheafConstIterator(const Map* map) : m_map(map), m_current(map->begin()) {}

  bool hasNext() const { return m_current != m_map->end(); }
  FlatStraw* next();

private:
  const Map* m_map;
  Map::const_iterator m_current;
};

class FlatSheaf {
public:
  /* Takes every object type it meets. */
  FlatSheaf();
  /* Takes only these object types: one empty straw each. */
  explicit FlatSheaf(const FlatSheafObjectTypes& object_types);
  FlatSheaf(const FlatSheaf&) = delete;
  FlatSheaf& operator=(const FlatSheaf&) = delete;
  ~FlatSheaf();

  bool isFail() const { return m_failed; }
  void setFail(bool failed) { m_failed = failed; }
  bool getAllObjectTypes() const { return m_allObjectTypes; }

  /* A new empty straw of matched objects under the id. */
  FlatStraw* createFlatStraw(id_d_t object_type_id, const std::string& object_type_name);
  /* Files the straw (owned) under the id, deleting the one there before. */
  void setFlatStraw(id_d_t object_type_id, FlatStraw* straw);
  /* Whether the flat sheaf took the matched object (and owns it now). */
  bool addMO(MatchedObject* mo);

  /* Straw by straw, in the order of the object type ids. */
  FlatSheafConstIterator constIterator() const { return FlatSheafConstIterator(&m_straws); }

  void setObjectBlockCopies(std::unique_ptr<ObjectBlockCopies> copies);
  const ObjectBlockCopies* getObjectBlockCopies() const { return m_pOBBVec.get(); }

  /* The arena of the matched objects taken from a sheaf, kept while the
   * flat sheaf lives. */
  void keepArena(const std::shared_ptr<SheafArena>& arena) { m_arena = arena; }

  void printConsole(OmfOutput* out) const;
  void printXML(OmfOutput* out) const;
  void printJSON(OmfOutput* out) const;
  static void printDTD(OmfOutput* out);

private:
  std::shared_ptr<SheafArena> m_arena;  /* goes last */
  FlatSheafConstIterator::Map m_straws; /* key -1: the matches that are not objects */
  bool m_allObjectTypes;
  bool m_failed;
  std::unique_ptr<ObjectBlockCopies> m_pOBBVec;
};

/* Regroups the sheaf by object type: with types, one straw per listed type
 * (other matched objects are deleted); without, one per type met.  The
 * sheaf is consumed (sheaf becomes null) and its block copies move to the
 * result; a null sheaf gives null. */
FlatSheaf* flattenSheaf(const FlatSheafObjectTypes& object_types, Sheaf*& sheaf);

#endif

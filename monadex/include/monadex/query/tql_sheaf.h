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
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/llist.h"
#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"
#include "monadex/omfdb/inst.h"
#include "monadex/query/tql_query.h"

class Arena;
class ArenaConstIterator;
class Inst;
class InstObject;
class MatchedObject;
class OmfOutput;
class OmfValue;
class Sheaf;
class Straw;

typedef LlistConstIterator<Straw> SheafConstIterator;
typedef LlistConstIterator<MatchedObject> StrawConstIterator;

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

  Sheaf* getSheaf() const { return m_pSheaf.get(); }
  /* The inner sheaf, now the caller's. */
  Sheaf* takeSheaf() { return m_pSheaf.release(); }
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
  void setMonads(const SetOfMonads& monads);
  const OmfValue* valueAt(int32_t index) const;
  /* The text of a value for the console form. */
  std::string consoleValue(int32_t index) const;
  /* The type word and text of a value for the XML and JSON forms. */
  std::string featureValueText(int32_t index, const char*& type_word) const;

  std::unique_ptr<Sheaf> m_pSheaf;
  ObjectBlockBase* m_pObjectBlock; /* not owned; null for an empty match */
  /* One range: m_word1 is its last monad and m_word2.first its first.  Two
   * or more: m_word1 is minus the last monad and m_word2.pSOM the set. */
  monad_m m_word1;
  union {
    monad_m first;
    SetOfMonads* pSOM; /* owned */
  } m_word2;
  int32_t m_kind;
  /* The values: an own vector for kinds -4 and above (null until the
   * first is added), the fetched object's for kinds -5 and below. */
  std::unique_ptr<std::vector<std::unique_ptr<OmfValue>>> m_values;
  const InstObject* m_pInstObject; /* not owned */
};

class Straw {
public:
  Straw();
  /* Deep. */
  Straw(const Straw& other);
  Straw& operator=(const Straw&) = delete;
  ~Straw();

  /* Takes the matched object; the straw's last monad grows to its last. */
  void append(MatchedObject* mo);
  /* Copies of the other straw's matched objects go in front, in order; the
   * last monad stays. */
  void prepend(const Straw& other);

  /* The greatest last monad of what was appended; 0 when empty. */
  monad_m getLast() const { return m_last; }
  bool isEmpty() const { return m_list.isEmpty(); }
  StrawConstIterator constIterator() const { return StrawConstIterator(&m_list); }

  /* Lets go of the matched objects without deleting them, for whoever has
   * taken them over. */
  void forgetMatchedObjects();

private:
  void deleteMatchedObjects();

  monad_m m_last;
  Llist<MatchedObject> m_list;
};

class ListOfStraws {
public:
  ListOfStraws() {}
  /* Deep. */
  ListOfStraws(const ListOfStraws& other);
  ListOfStraws& operator=(const ListOfStraws&) = delete;
  ~ListOfStraws();

  void appendStraw(Straw* straw);
  void appendCopies(const ListOfStraws& other);
  /* Moves the other list's straws to the end and deletes the other list. */
  void appendList(ListOfStraws* other);
  /* Copies of the other list's straws at positions start to start+n (from
   * 0, both ends included); deletes the other list; the number taken. */
  int32_t takeRange(ListOfStraws* other, int32_t start, int32_t n);
  /* Per straw of the other list, a straw of copies of its written matched
   * objects; straws left empty are dropped; deletes the other list; the
   * number appended. */
  int32_t appendRetrieved(ListOfStraws* other);
  /* Copies of the straw's matched objects in front of every straw; a list
   * without straws gets one copy of the straw. */
  void prependToAll(const Straw& straw);
  /* Deletes every straw. */
  void clear();
  /* The straws, now the caller's; the list is left empty. */
  std::vector<std::unique_ptr<Straw>> releaseStraws();

  bool isEmpty() const { return m_list.isEmpty(); }
  SheafConstIterator constIterator() const { return SheafConstIterator(&m_list); }

private:
  Llist<Straw> m_list;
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

  void printConsole(OmfOutput* out) const;
  void printXML(OmfOutput* out) const;
  void printJSON(OmfOutput* out) const;
  static void printDTD(OmfOutput* out);

private:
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

  void printConsole(OmfOutput* out) const;
  void printXML(OmfOutput* out) const;
  void printJSON(OmfOutput* out) const;
  static void printDTD(OmfOutput* out);

private:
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

/*
 * Sheaves, lists of straws and straws.
 */
#include "monadex/query/tql_sheaf.h"

#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/query/tql_query.h"

const char SOURCE[] = "tql_sheaf";

/*
 * Straw
 */

Straw::Straw() : m_last(0) {}

Straw::Straw(const Straw& other) : m_last(other.m_last) {
  StrawConstIterator it = other.constIterator();
  while (it.hasNext()) {
    m_list.append(new MatchedObject(*it.next()));
  }
}

Straw::~Straw() { deleteMatchedObjects(); }

void Straw::deleteMatchedObjects() {
  StrawConstIterator it = constIterator();
  while (it.hasNext()) {
    delete it.next();
  }
  m_list.clear();
}

void Straw::forgetMatchedObjects() {
  m_list.clear();
  m_last = 0;
}

void Straw::append(MatchedObject* mo) {
  m_list.append(mo);
  if (mo->getLast() > m_last) {
    m_last = mo->getLast();
  }
}

void Straw::prepend(const Straw& other) {
  Llist<MatchedObject> list;
  StrawConstIterator copies = other.constIterator();
  while (copies.hasNext()) {
    list.append(new MatchedObject(*copies.next()));
  }
  StrawConstIterator own = constIterator();
  while (own.hasNext()) {
    list.append(own.next());
  }
  /* The old list's nodes go; its matched objects now belong to the new. */
  m_list.swap(list);
}

/*
 * ListOfStraws
 */

ListOfStraws::ListOfStraws(const ListOfStraws& other) { appendCopies(other); }

ListOfStraws::~ListOfStraws() { clear(); }

void ListOfStraws::appendStraw(Straw* straw) { m_list.append(straw); }

void ListOfStraws::appendCopies(const ListOfStraws& other) {
  SheafConstIterator it = other.constIterator();
  while (it.hasNext()) {
    m_list.append(new Straw(*it.next()));
  }
}

void ListOfStraws::appendList(ListOfStraws* other) {
  SheafConstIterator it = other->constIterator();
  while (it.hasNext()) {
    m_list.append(it.next());
  }
  other->m_list.clear();
  delete other;
}

int32_t ListOfStraws::takeRange(ListOfStraws* other, int32_t start, int32_t n) {
  std::unique_ptr<ListOfStraws> owned(other);
  int32_t taken = 0;
  int64_t position = 0;
  const int64_t stop = static_cast<int64_t>(start) + n;
  SheafConstIterator it = other->constIterator();
  while (it.hasNext() && position <= stop) {
    Straw* straw = it.next();
    if (position >= start) {
      m_list.append(new Straw(*straw));
      ++taken;
    }
    ++position;
  }
  return taken;
}

int32_t ListOfStraws::appendRetrieved(ListOfStraws* other) {
  std::unique_ptr<ListOfStraws> owned(other);
  int32_t appended = 0;
  SheafConstIterator straws = other->constIterator();
  while (straws.hasNext()) {
    std::unique_ptr<Straw> kept(new Straw());
    StrawConstIterator mos = straws.next()->constIterator();
    while (mos.hasNext()) {
      const MatchedObject* mo = mos.next();
      if (mo->isWritten()) {
        kept->append(new MatchedObject(*mo));
      }
    }
    if (!kept->isEmpty()) {
      m_list.append(kept.release());
      ++appended;
    }
  }
  return appended;
}

void ListOfStraws::prependToAll(const Straw& straw) {
  if (isEmpty()) {
    m_list.append(new Straw(straw));
    return;
  }
  SheafConstIterator it = constIterator();
  while (it.hasNext()) {
    it.next()->prepend(straw);
  }
}

void ListOfStraws::clear() {
  SheafConstIterator it = constIterator();
  while (it.hasNext()) {
    delete it.next();
  }
  m_list.clear();
}

std::vector<std::unique_ptr<Straw>> ListOfStraws::releaseStraws() {
  std::vector<std::unique_ptr<Straw>> straws;
  SheafConstIterator it = constIterator();
  while (it.hasNext()) {
    straws.emplace_back(it.next());
  }
  m_list.clear();
  return straws;
}

/*
 * Sheaf
 */

Sheaf::Sheaf(bool failed) : m_plist(failed ? nullptr : new ListOfStraws()) {}

Sheaf::Sheaf(ListOfStraws* list) : m_plist(list) {}

Sheaf::Sheaf(const Sheaf& other)
    : m_plist(other.m_plist ? new ListOfStraws(*other.m_plist) : nullptr) {
  if (other.m_pOBBVec) {
    MONADEX_THROW(MonadexException, SOURCE, "other.m_pOBBVec was non-0");
  }
}

/* The straws first: their matched objects point into the block copies. */
Sheaf::~Sheaf() {
  m_plist.reset();
  m_pOBBVec.reset();
}

SheafConstIterator Sheaf::constIterator() const {
  return m_plist ? m_plist->constIterator() : SheafConstIterator(nullptr);
}

void Sheaf::setObjectBlockCopies(std::unique_ptr<ObjectBlockCopies> copies) {
  m_pOBBVec = std::move(copies);
}

std::unique_ptr<ObjectBlockCopies> Sheaf::takeObjectBlockCopies() {
  return std::move(m_pOBBVec);
}

const Sheaf& theEmptySheaf() {
  static const Sheaf empty(false);
  return empty;
}

/*
 * Sets of monads in list and tree form, their iterators, and their text,
 * compact, XML and JSON forms.
 */
#include "monadex/foundation/monads.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "monadex/foundation/omf_output.h"
#include "monadex/foundation/string_func.h"

const char SOURCE[] = "monads";

typedef MonadSetElement MSE;

void throwBadMonads(monad_m first, monad_m last) {
  MONADEX_THROW(BadMonadsException, SOURCE,
                "first > last: " + long2string(first) + " > " + long2string(last));
}

/* The value list is the list template's; its guards name that file. */
void throwLVlistError(const char* message) {
  MONADEX_THROW(MonadexException, "llist", message);
}

/* The neighbours of a monad, in 64 bits so that the ends of the 32-bit
 * range do not overflow. */
static inline int64_t after(monad_m monad) { return static_cast<int64_t>(monad) + 1; }
static inline int64_t before(monad_m monad) { return static_cast<int64_t>(monad) - 1; }

/*
 * The first range in [from, end) whose last monad is at least bound.  Ranges
 * are sorted by last monad as well as by first, so this is a search: it
 * probes 1, 2, 4... ranges ahead and then bisects the bracket it found, so
 * that a short skip costs a step or two and a long one logarithmic time.
 * Merging walks use it to step over runs of ranges that cannot meet.
 */
static const MSE* skipTo(const MSE* from, const MSE* end, int64_t bound) {
  if (from == end || from->last() >= bound) {
    return from;
  }
  const MSE* below = from; /* below->last() < bound */
  const MSE* limit = end;
  size_t step = 1;
  while (step < static_cast<size_t>(end - below)) {
    if (below[step].last() >= bound) {
      limit = below + step;
      break;
    }
    below += step;
    step *= 2;
  }
  return std::lower_bound(below + 1, limit, bound, [](const MSE& range, int64_t value) {
    return range.last() < value;
  });
}

/* Appends a range that starts at or after the list's last range starts,
 * joining the two when they overlap or touch. */
static inline void appendJoining(LVlist<MSE>& list, const MSE& range) {
  if (!list.isEmpty() && range.first() <= after(list.last().last())) {
    MSE& kept = list.last();
    kept = MSE(kept.first(), std::max(kept.last(), range.last()));
  } else {
    list.append(range);
  }
}

/* ---------------------------------------------------------------- */
/* SetOfMonads: construction                                          */
/* ---------------------------------------------------------------- */

SetOfMonads::SetOfMonads(monad_m first, monad_m last) : SetOfMonads() {
  addMSE(MonadSetElement(first, last));
}

SetOfMonads::SetOfMonads(const TreeSetOfMonads& tree) : SetOfMonads() {
  TreeSOMConstIterator it = tree.constIterator();
  while (it.hasNext()) {
    addMSE(it.next());
  }
}

SetOfMonads::SetOfMonads(const std::string& compact) : SetOfMonads() {
  fromCompactString(compact);
}

SetOfMonads::SetOfMonads(SetOfMonads&& other) noexcept
    : m_ranges(std::move(other.m_ranges)), m_first(other.m_first), m_last(other.m_last) {
  other.m_first = MAX_MONAD;
  other.m_last = 0;
}

SetOfMonads& SetOfMonads::operator=(SetOfMonads&& other) noexcept {
  if (this != &other) {
    m_ranges = std::move(other.m_ranges);
    m_first = other.m_first;
    m_last = other.m_last;
    other.m_first = MAX_MONAD;
    other.m_last = 0;
  }
  return *this;
}

void SetOfMonads::refreshBounds() {
  if (m_ranges.isEmpty()) {
    m_first = MAX_MONAD;
    m_last = 0;
  } else {
    m_first = m_ranges.first().first();
    m_last = m_ranges.last().last();
  }
}

void SetOfMonads::clear() {
  m_ranges.clear();
  m_first = MAX_MONAD;
  m_last = 0;
}

/* ---------------------------------------------------------------- */
/* SetOfMonads: changing                                              */
/* ---------------------------------------------------------------- */

/*
 * The cases that need no search come first, so that ranges arriving in
 * ascending order, or just before the set, cost constant time.
 */
void SetOfMonads::addMSE(const MonadSetElement& range) {
  const monad_m first = range.first();
  const monad_m last = range.last();
  if (m_ranges.isEmpty()) {
    m_ranges.append(range);
    m_first = first;
    m_last = last;
    return;
  }
  if (first > after(m_last)) {
    m_ranges.append(range);
  } else if (first >= m_ranges.last().m_first) {
    MSE& tail = m_ranges.last();
    tail.m_last = std::max(tail.m_last, last);
  } else if (last == before(m_first)) {
    m_ranges.first().m_first = first;
  } else {
    /* Every range from the first that reaches first - 1 up to the last that
     * starts by last + 1 overlaps or touches the new one: they become one. */
    MSE* items = m_ranges.begin();
    const uint32_t length = m_ranges.length();
    const uint32_t from =
        static_cast<uint32_t>(skipTo(items, items + length, before(first)) - items);
    uint32_t to = from;
    monad_m merged_first = first;
    monad_m merged_last = last;
    while (to < length && items[to].m_first <= after(merged_last)) {
      merged_first = std::min(merged_first, items[to].m_first);
      merged_last = std::max(merged_last, items[to].m_last);
      ++to;
    }
    if (to == from) {
      m_ranges.insert(from, range);
    } else {
      items[from].m_first = merged_first;
      items[from].m_last = merged_last;
      m_ranges.remove(from + 1, to - from - 1);
    }
  }
  m_first = std::min(m_first, first);
  m_last = std::max(m_last, last);
}

/*
 * An empty range (first above last) removes nothing: trimming by it would
 * leave overlapping ranges behind.
 */
void SetOfMonads::removeMSE(monad_m first, monad_m last) {
  if (first > last || m_ranges.isEmpty() || last < m_first || first > m_last) {
    return;
  }
  MSE* items = m_ranges.begin();
  const uint32_t length = m_ranges.length();
  uint32_t from = static_cast<uint32_t>(skipTo(items, items + length, first) - items);
  if (items[from].m_first < first) {
    if (items[from].m_last > last) {
      /* The hole lies inside one range, which splits in two. */
      const monad_m tail_last = items[from].m_last;
      items[from].m_last = first - 1;
      m_ranges.insert(from + 1, MonadSetElement(last + 1, tail_last));
      return;
    }
    items[from].m_last = first - 1;
    ++from;
  }
  uint32_t to = from;
  while (to < length && items[to].m_last <= last) {
    ++to;
  }
  m_ranges.remove(from, to - from);
  if (from < m_ranges.length() && items[from].m_first <= last) {
    items[from].m_first = last + 1;
  }
  refreshBounds();
}

/* Adds ranges in order, each at or beyond the set's end: appended. */
void SetOfMonads::appendAll(const MSE* from, const MSE* end) {
  m_ranges.reserve(m_ranges.length() + static_cast<uint32_t>(end - from));
  for (; from != end; ++from) {
    addMSE(*from);
  }
}

void SetOfMonads::unionWith(const SetOfMonads& other) {
  if (other.isEmpty() || &other == this) {
    return;
  }
  if (isEmpty() || other.m_first > after(m_last)) {
    appendAll(other.m_ranges.begin(), other.m_ranges.end());
  } else if (other.hasOnlyOneRange()) {
    addMSE(other.m_ranges.first());
  } else {
    mergeUnion(other);
  }
}

/* One pass over both lists in order of first monad, joining each range to
 * the last one kept when they overlap or touch. */
void SetOfMonads::mergeUnion(const SetOfMonads& other) {
  LVlist<MSE> merged;
  merged.reserve(m_ranges.length() + other.m_ranges.length());
  const MSE* a = m_ranges.begin();
  const MSE* a_end = m_ranges.end();
  const MSE* b = other.m_ranges.begin();
  const MSE* b_end = other.m_ranges.end();
  while (a != a_end || b != b_end) {
    const bool take_a = b == b_end || (a != a_end && a->m_first <= b->m_first);
    appendJoining(merged, take_a ? *a++ : *b++);
  }
  m_ranges = std::move(merged);
  refreshBounds();
}

/* The union of ranges in any order, as a set of its own. */
SetOfMonads SetOfMonads::unionOf(std::vector<MSE>& ranges) {
  const auto by_first = [](const MSE& a, const MSE& b) { return a.m_first < b.m_first; };
  if (!std::is_sorted(ranges.begin(), ranges.end(), by_first)) {
    std::sort(ranges.begin(), ranges.end(), by_first);
  }
  SetOfMonads set;
  set.m_ranges.reserve(static_cast<uint32_t>(std::min<size_t>(ranges.size(), UINT32_MAX)));
  for (const MSE& range : ranges) {
    appendJoining(set.m_ranges, range);
  }
  set.refreshBounds();
  return set;
}

void SetOfMonads::addRanges(std::vector<MSE> ranges) {
  if (ranges.empty()) {
    return;
  }
  if (isEmpty()) {
    *this = unionOf(ranges);
  } else {
    unionWith(unionOf(ranges));
  }
}

void SetOfMonads::removeRanges(std::vector<MSE> ranges) {
  if (!ranges.empty() && !isEmpty()) {
    difference(unionOf(ranges));
  }
}

void SetOfMonads::difference(const SetOfMonads& other) {
  if (&other == this) {
    clear();
    return;
  }
  if (isEmpty() || other.isEmpty() || other.m_last < m_first || other.m_first > m_last) {
    return;
  }
  if (other.hasOnlyOneRange()) {
    removeMSE(other.m_first, other.m_last);
  } else {
    mergeDifference(other);
  }
}

/* One pass over both lists: each range of this set is cut by the ranges of
 * the other that meet it, and what remains of it is kept. */
void SetOfMonads::mergeDifference(const SetOfMonads& other) {
  LVlist<MSE> kept;
  kept.reserve(m_ranges.length() + other.m_ranges.length());
  const MSE* b = other.m_ranges.begin();
  const MSE* b_end = other.m_ranges.end();
  for (const MSE& a : m_ranges) {
    b = skipTo(b, b_end, a.m_first);
    int64_t from = a.m_first; /* the first monad of a not yet cut or kept */
    while (b != b_end && b->m_first <= a.m_last) {
      if (b->m_first > from) {
        kept.append(MonadSetElement(static_cast<monad_m>(from), b->m_first - 1));
      }
      from = after(b->m_last);
      if (from > a.m_last) {
        break; /* b may reach into the next range of this set */
      }
      ++b;
    }
    if (from <= a.m_last) {
      kept.append(MonadSetElement(static_cast<monad_m>(from), a.m_last));
    }
  }
  m_ranges = std::move(kept);
  refreshBounds();
}

/* ---------------------------------------------------------------- */
/* SetOfMonads: new sets from old                                     */
/* ---------------------------------------------------------------- */

SetOfMonads SetOfMonads::intersect(const SetOfMonads& a, const SetOfMonads& b) {
  SetOfMonads result;
  const MSE* x = a.m_ranges.begin();
  const MSE* x_end = a.m_ranges.end();
  const MSE* y = b.m_ranges.begin();
  const MSE* y_end = b.m_ranges.end();
  while (x != x_end && y != y_end) {
    if (x->m_last < y->m_first) {
      x = skipTo(x + 1, x_end, y->m_first);
    } else if (x->m_first > y->m_last) {
      y = skipTo(y + 1, y_end, x->m_first);
    } else {
      /* They meet: keep the common part and move past the one that ends
       * first. */
      const monad_m first = std::max(x->m_first, y->m_first);
      if (x->m_last <= y->m_last) {
        result.addMSE(MonadSetElement(first, x->m_last));
        ++x;
      } else {
        result.addMSE(MonadSetElement(first, y->m_last));
        ++y;
      }
    }
  }
  return result;
}

SetOfMonads SetOfMonads::getGaps() const {
  SetOfMonads gaps;
  if (m_ranges.length() < 2) {
    return gaps;
  }
  gaps.m_ranges.reserve(m_ranges.length() - 1);
  for (const MSE* r = m_ranges.begin() + 1; r != m_ranges.end(); ++r) {
    gaps.addMSE(MonadSetElement(r[-1].m_last + 1, r->m_first - 1));
  }
  return gaps;
}

SetOfMonads SetOfMonads::fillGaps(monad_m maxGap) const {
  SetOfMonads filled;
  if (m_ranges.isEmpty()) {
    return filled;
  }
  const MSE* r = m_ranges.begin();
  filled.addMSE(*r);
  monad_m previous_last = r->m_last;
  for (++r; r != m_ranges.end(); ++r) {
    if (static_cast<int64_t>(r->m_first) - previous_last > maxGap) {
      filled.addMSE(*r);
    } else {
      filled.addMSE(MonadSetElement(previous_last, r->m_last));
    }
    previous_last = r->m_last;
  }
  return filled;
}

/* ---------------------------------------------------------------- */
/* SetOfMonads: questions                                             */
/* ---------------------------------------------------------------- */

bool SetOfMonads::isMember(monad_m monad) const {
  if (monad < m_first || monad > m_last) {
    return false;
  }
  const MSE* r = skipTo(m_ranges.begin(), m_ranges.end(), monad);
  return r != m_ranges.end() && r->m_first <= monad;
}

/*
 * For probes in ascending order: the iterator stays on the range that holds
 * the monad or on the first one after it, so the next probe starts there.
 * A monad above the set's last moves the iterator to its end; retrieval
 * relies on that to end repetitions.
 */
bool SetOfMonads::isMember(monad_m monad, SOMConstIterator& it) const {
  if (monad > m_last) {
    it.m_current = it.m_end;
    return false;
  }
  if (!it.hasNext() || it.m_current->m_first > monad) {
    it = SOMConstIterator(this);
  }
  it.m_current = skipTo(it.m_current, it.m_end, monad);
  return it.hasNext() && it.m_current->m_first <= monad;
}

bool SetOfMonads::gapExists(monad_m monad, monad_m& gapLast) const {
  if (monad < m_first || monad > m_last) {
    return false;
  }
  const MSE* r = skipTo(m_ranges.begin(), m_ranges.end(), before(monad));
  if (r == m_ranges.end() || after(r->m_last) != monad || r + 1 == m_ranges.end()) {
    return false;
  }
  gapLast = r[1].m_first - 1;
  return true;
}

/* Summed with 32-bit wrap-around, as the count is a 32-bit integer. */
int32_t SetOfMonads::getCardinality() const {
  uint32_t count = 0;
  for (const MSE& r : m_ranges) {
    count += static_cast<uint32_t>(r.m_last) - static_cast<uint32_t>(r.m_first) + 1u;
  }
  return static_cast<int32_t>(count);
}

void SetOfMonads::getMonadList(std::list<monad_m>& monads) const {
  for (const MSE& r : m_ranges) {
    for (int64_t m = r.m_first; m <= r.m_last; ++m) {
      monads.push_back(static_cast<monad_m>(m));
    }
  }
}

bool SetOfMonads::operator==(const SetOfMonads& other) const {
  if (isEmpty()) {
    return other.isEmpty();
  }
  return m_first == other.m_first && m_last == other.m_last &&
         m_ranges.length() == other.m_ranges.length() &&
         std::equal(m_ranges.begin(), m_ranges.end(), other.m_ranges.begin());
}

bool SetOfMonads::overlap(const SetOfMonads& a, const SetOfMonads& b) {
  const MSE* x = a.m_ranges.begin();
  const MSE* x_end = a.m_ranges.end();
  const MSE* y = b.m_ranges.begin();
  const MSE* y_end = b.m_ranges.end();
  while (x != x_end && y != y_end) {
    if (x->m_last < y->m_first) {
      x = skipTo(x + 1, x_end, y->m_first);
    } else if (x->m_first > y->m_last) {
      y = skipTo(y + 1, y_end, x->m_first);
    } else {
      return true;
    }
  }
  return false;
}

bool SetOfMonads::partOf(const SetOfMonads& other) const {
  if (m_first < other.m_first || m_last > other.m_last) {
    return false;
  }
  if (other.hasOnlyOneRange()) {
    return true; /* it covers its whole span, and so this set */
  }
  const MSE* y = other.m_ranges.begin();
  const MSE* y_end = other.m_ranges.end();
  for (const MSE& x : m_ranges) {
    y = skipTo(y, y_end, x.m_first);
    if (y == y_end || x.m_first < y->m_first || x.m_last > y->m_last) {
      return false;
    }
  }
  return true;
}

bool SetOfMonads::startsIn(const SetOfMonads& other) const { return other.isMember(m_first); }

bool SetOfMonads::overlapTree(const SetOfMonads& set, const TreeSetOfMonads& tree) {
  if (set.isEmpty() || tree.isEmpty() || set.m_last < tree.first() ||
      set.m_first > tree.last()) {
    return false;
  }
  const MSE* r = skipTo(set.m_ranges.begin(), set.m_ranges.end(), tree.first());
  for (; r != set.m_ranges.end() && r->m_first <= tree.last(); ++r) {
    if (tree.overlapsRange(r->m_first, r->m_last)) {
      return true;
    }
  }
  return false;
}

/* ---------------------------------------------------------------- */
/* SetOfMonads: forms                                                 */
/* ---------------------------------------------------------------- */

static void appendDecimal(std::string& text, monad_m value) {
  char digits[16];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, written.ptr);
}

std::string SetOfMonads::toString() const {
  std::string text(" { ");
  for (const MSE* r = m_ranges.begin(); r != m_ranges.end(); ++r) {
    if (r != m_ranges.begin()) {
      text += ", ";
    }
    appendDecimal(text, r->m_first);
    if (r->m_last != r->m_first) {
      text += '-';
      appendDecimal(text, r->m_last);
    }
  }
  text += " } ";
  return text;
}

namespace {

/*
 * Ranges read from a text, gathered so that they enter the set in one pass
 * whatever order the text gives them in.  A range whose last monad is below
 * its first ends the reading: the ranges before it enter the set, then
 * BadMonadsException.
 */
class RangeReader {
public:
  explicit RangeReader(SetOfMonads& set) : m_set(set) {}

  void take(monad_m first, monad_m last) {
    if (last < first) {
      finish();
      throwBadMonads(first, last);
    }
    m_ranges.emplace_back(first, last);
  }

  void finish() { m_set.addRanges(std::move(m_ranges)); }

private:
  SetOfMonads& m_set;
  std::vector<MSE> m_ranges;
};

}  // namespace

/*
 * A state machine over the bytes, lenient by design: "{" starts the list,
 * digits outside it are ignored, "-" starts the second number whatever came
 * before, "," and "}" add what was read, and any other byte is skipped, so
 * " { 1 2 } " is the monad 12.  Numbers wrap at 32 bits.
 */
void SetOfMonads::fromString(const std::string& text) {
  enum { kBefore, kFirstNumber, kSecondNumber, kAfter } state = kBefore;
  uint32_t first = 0;
  uint32_t second = 0;
  bool have_first = false;
  bool have_second = false;
  clear();
  RangeReader ranges(*this);
  for (const char c : text) {
    if (c == '{') {
      state = kFirstNumber;
    } else if (c >= '0' && c <= '9') {
      const uint32_t digit = static_cast<uint32_t>(c - '0');
      if (state == kFirstNumber) {
        first = have_first ? first * 10u + digit : digit;
        have_first = true;
      } else if (state == kSecondNumber) {
        second = have_second ? second * 10u + digit : digit;
        have_second = true;
      }
    } else if (c == '-') {
      state = kSecondNumber;
    } else if (c == ',' || c == '}') {
      if (state == kSecondNumber && have_first && have_second) {
        ranges.take(static_cast<monad_m>(first), static_cast<monad_m>(second));
      } else if (state == kFirstNumber && have_first) {
        ranges.take(static_cast<monad_m>(first), static_cast<monad_m>(first));
      }
      if (c == ',') {
        have_first = false;
        have_second = false;
        state = kFirstNumber;
      } else {
        state = kAfter;
      }
    }
  }
  ranges.finish();
}

/*
 * A number as base-64 digits "0".."o" (code 48 + the group), from the top
 * two bits down to the lowest six, without leading zero groups: 0 writes
 * nothing.
 */
static void appendCompactNumber(std::string& text, uint32_t value) {
  bool started = false;
  for (int shift = 30; shift >= 0; shift -= 6) {
    const uint32_t group = (value >> shift) & 63u;
    if (group != 0 || started) {
      text += static_cast<char>(48 + group);
      started = true;
    }
  }
}

/* Each range's first monad is written as its distance from the last monad
 * before it, so dense sets stay short. */
std::string SetOfMonads::toCompactString() const {
  std::string text;
  text.reserve(m_ranges.length() * 6);
  uint32_t anchor = 0;
  for (const MSE* r = m_ranges.begin(); r != m_ranges.end(); ++r) {
    if (r != m_ranges.begin()) {
      text += 'y';
    }
    const uint32_t first = static_cast<uint32_t>(r->m_first);
    const uint32_t last = static_cast<uint32_t>(r->m_last);
    appendCompactNumber(text, first - anchor);
    if (last != first) {
      text += 'z';
      appendCompactNumber(text, last - first);
    }
    anchor = last;
  }
  return text;
}

/*
 * Digits are folded in without any check, each byte read as a signed byte
 * less 48, with 32-bit wrap-around; "z" ends a first monad, "y" ends a
 * range, and so does the end of the text.
 */
void SetOfMonads::fromCompactString(const std::string& compact) {
  if (compact.empty()) {
    return;
  }
  /* The ranges of the text, in the order written, each to take. */
  const auto read = [&compact](auto&& take) {
    uint32_t value = 0;
    uint32_t anchor = 0;
    uint32_t range_first = 0;
    bool in_range = false; /* the last letter seen was "z" */
    auto end_range = [&]() {
      anchor += value;
      take(static_cast<monad_m>(in_range ? range_first : anchor), static_cast<monad_m>(anchor));
      value = 0;
      in_range = false;
    };
    for (const char c : compact) {
      if (c == 'z') {
        range_first = value + anchor;
        anchor = range_first;
        value = 0;
        in_range = true;
      } else if (c == 'y') {
        end_range();
      } else {
        const int32_t digit = static_cast<int32_t>(static_cast<int8_t>(c)) - 48;
        value = value * 64u + static_cast<uint32_t>(digit);
      }
    }
    end_range();
  };
  /* A stored set was written in order, its ranges apart: into an empty set
   * they go straight, the list taking its room once (every fetched object
   * of several ranges is read so).  Any other text, or a set that holds
   * ranges already, goes through the general reader. */
  if (isEmpty()) {
    m_ranges.reserve(static_cast<uint32_t>(std::count(compact.begin(), compact.end(), 'y')) +
                     1);
    bool in_order = true;
    read([&](monad_m first, monad_m last) {
      if (!in_order || last < first ||
          (!m_ranges.isEmpty() && first <= after(m_ranges.last().last()))) {
        in_order = false;
        return;
      }
      m_ranges.append(MSE(first, last));
    });
    if (in_order) {
      refreshBounds();
      return;
    }
    m_ranges.clear();
  }
  RangeReader ranges(*this);
  read([&](monad_m first, monad_m last) { ranges.take(first, last); });
  ranges.finish();
}

void SetOfMonads::printJSON(OmfOutput* out) const {
  out->startJSONList();
  for (const MSE& r : m_ranges) {
    out->startJSONObject();
    out->jsonLabel("first");
    out->jsonOutLong(r.m_first);
    out->jsonLabel("last");
    out->jsonOutLong(r.m_last);
    out->endJSONObject();
  }
  out->endJSONList();
}

void SetOfMonads::printXML(OmfOutput* out) const {
  out->startTag("monad_set", true);
  for (const MSE& r : m_ranges) {
    XMLAttributeList attributes;
    std::string first = long2string(r.m_first);
    std::string last = long2string(r.m_last);
    attributes.append(XMLAttribute("first", first));
    attributes.append(XMLAttribute("last", last));
    out->emptyTagAttrs("mse", attributes, true);
  }
  out->endTag("monad_set", true);
}

/* ---------------------------------------------------------------- */
/* TreeSetOfMonads                                                    */
/* ---------------------------------------------------------------- */

TreeSetOfMonads::TreeSetOfMonads(const SetOfMonads& set)
    : m_first(set.first()), m_last(set.last()) {
  SOMConstIterator it = set.constIterator();
  while (it.hasNext()) {
    const MSE& range = it.next();
    m_map.emplace_hint(m_map.end(), range.first(), range.last());
  }
}

TreeSetOfMonads& TreeSetOfMonads::operator=(const TreeSetOfMonads& other) {
  m_first = other.m_first;
  m_last = other.m_last;
  if (this != &other) {
    m_map = other.m_map;
  }
  return *this;
}

void TreeSetOfMonads::add(monad_m first, monad_m last) {
  MonadSetElement range(first, last);
  merge(range.first(), range.last());
}

/*
 * A few ranges go in one lookup each; many go in one walk over both sets
 * in step, which saves the lookups and reads this set's map in order.
 */
void TreeSetOfMonads::unionWith(const TreeSetOfMonads& other) {
  if (&other == this || other.m_map.empty()) {
    return;
  }
  if (other.m_map.size() * 8 < m_map.size()) {
    for (const Map::value_type& range : other.m_map) {
      merge(range.first, range.second);
    }
    return;
  }
  Map::iterator at = m_map.begin();
  for (const Map::value_type& range : other.m_map) {
    while (at != m_map.end() && at->second < before(range.first)) {
      ++at;
    }
    at = absorb(at, range.first, range.second);
  }
  m_first = std::min(m_first, other.m_first);
  m_last = std::max(m_last, other.m_last);
  checkBounds();
}

void TreeSetOfMonads::clear() {
  m_map.clear();
  m_first = MAX_MONAD;
  m_last = 0;
}

/*
 * Walks from the range at "from" on, removing every range that overlaps or
 * touches first..last and widening first..last by it, until a range starts
 * beyond last + 1; then enters the result.  Returns where it stands.
 */
TreeSetOfMonads::Map::iterator TreeSetOfMonads::absorb(Map::iterator from, monad_m first,
                                                       monad_m last) {
  Map::iterator it = from;
  while (it != m_map.end()) {
    const monad_m a = it->first;
    const monad_m b = it->second;
    if (a <= after(last) && b >= before(first)) {
      first = std::min(first, a);
      last = std::max(last, b);
      it = m_map.erase(it);
    } else if (a > after(last)) {
      break;
    } else {
      ++it;
    }
  }
  return m_map.emplace_hint(it, first, last);
}

/*
 * Ranges beyond the set, continuing its last range, or lying before it
 * need no search; anything else looks up its place and absorbs the ranges
 * it overlaps or touches.
 */
void TreeSetOfMonads::merge(monad_m first, monad_m last) {
  if (m_map.empty() || first > after(m_last)) {
    m_map.emplace_hint(m_map.end(), first, last);
  } else if (first >= std::prev(m_map.end())->first) {
    monad_m& tail_last = std::prev(m_map.end())->second;
    tail_last = std::max(tail_last, last);
  } else if (last == before(m_first)) {
    const monad_m head_last = m_map.begin()->second;
    m_map.erase(m_map.begin());
    m_map.emplace_hint(m_map.begin(), first, head_last);
  } else if (last < before(m_first)) {
    m_map.emplace_hint(m_map.begin(), first, last);
  } else {
    /* Most ranges from a random order touch nothing and go straight in. */
    const Map::iterator next = m_map.upper_bound(first);
    Map::iterator from = next;
    if (next != m_map.begin() && std::prev(next)->second >= before(first)) {
      --from;
    }
    if (from == next && (next == m_map.end() || next->first > after(last))) {
      m_map.emplace_hint(next, first, last);
    } else {
      absorb(from, first, last);
    }
  }
  m_first = std::min(m_first, first);
  m_last = std::max(m_last, last);
  checkBounds();
}

/* Only a range outside the valid monads can leave the cached bounds
 * wrong, such as one beyond MAX_MONAD entered into an empty set. */
void TreeSetOfMonads::checkBounds() const {
  if (m_first != m_map.begin()->first || m_last != std::prev(m_map.end())->second) {
    MONADEX_THROW(MonadexException, SOURCE, "First and last not set correctly");
  }
}

bool TreeSetOfMonads::isMember(monad_m monad) const {
  Map::const_iterator it = m_map.upper_bound(monad);
  if (it == m_map.begin()) {
    return false;
  }
  return monad <= std::prev(it)->second;
}

bool TreeSetOfMonads::overlapsRange(monad_m first, monad_m last) const {
  if (m_map.empty() || m_first > last || m_last < first) {
    return false;
  }
  MonadSetElement range(first, last);
  Map::const_iterator it = m_map.lower_bound(range.first());
  if (it != m_map.end() && it->first <= range.last()) {
    return true;
  }
  /* The range before starts below first: it overlaps when it reaches it. */
  return it != m_map.begin() && std::prev(it)->second >= range.first();
}

TreeSetOfMonads TreeSetOfMonads::fillGaps(monad_m maxGap) const {
  TreeSetOfMonads filled;
  Map::const_iterator it = m_map.begin();
  if (it == m_map.end()) {
    return filled;
  }
  filled.merge(it->first, it->second);
  monad_m previous_last = it->second;
  for (++it; it != m_map.end(); ++it) {
    if (static_cast<int64_t>(it->first) - previous_last > maxGap) {
      filled.merge(it->first, it->second);
    } else {
      filled.merge(previous_last, it->second);
    }
    previous_last = it->second;
  }
  return filled;
}

MonadSetElement TreeSOMConstIterator::next() {
  if (!hasNext()) {
    MONADEX_THROW(MonadexException, SOURCE, "m_hint has hit end of mother");
  }
  MonadSetElement range(m_hint->first, m_hint->second);
  ++m_hint;
  return range;
}

/* ---------------------------------------------------------------- */
/* SOMMonadIterator                                                   */
/* ---------------------------------------------------------------- */

SOMMonadIterator::SOMMonadIterator(const SetOfMonads* set)
    : m_ranges(set), m_current(set ? set->first() : MAX_MONAD) {}

monad_m SOMMonadIterator::current() const {
  if (!hasNext()) {
    MONADEX_THROW(MonadexException, SOURCE, "hasNext() is false");
  }
  return m_current;
}

monad_m SOMMonadIterator::next() {
  const monad_m result = current();
  if (m_current < m_ranges.current().last()) {
    ++m_current;
  } else {
    m_ranges.next();
    m_current = m_ranges.hasNext() ? m_ranges.current().first() : MAX_MONAD;
  }
  return result;
}

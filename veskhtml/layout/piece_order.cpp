// Where a line's pieces of a cut word stand, by their direction levels
// (word_pieces.h): the bidirectional algorithm's reordering over the
// pieces, each of one level, and over the characters that end a piece
// inside a cluster at another level, which the text laid out whole puts
// apart from it.
#include "word_pieces.h"

#include <algorithm>

// How many runs of one direction level the levels make.
size_t VeskDirectionRuns(const std::vector<uint8_t>& levels) {
  size_t count = levels.empty() ? 0 : 1;
  for (size_t k = 1; k < levels.size(); ++k) count += levels[k] != levels[k - 1];
  return count;
}

// The direction level of the characters that end a piece [first, next)
// inside its last grapheme cluster at another level than the piece's own
// (a joiner after a control keeps the level before it, the variation
// selector or mark after it takes the control's), all at one level; -1
// for none.  The piece is cut only between clusters, and is laid out at
// its own level.
int VeskStrayLevel(const std::vector<bool>& cluster_starts, const std::vector<uint8_t>& levels,
                   size_t first, size_t next) {
  size_t last = next - 1;
  while (last > first && !cluster_starts[last]) --last;
  size_t stray = last;
  while (stray < next && levels[stray] == levels[first]) ++stray;
  if (stray == next) return -1;
  for (size_t k = stray; k < next; ++k) {
    if (levels[k] != levels[stray]) return -1;
  }
  return levels[stray];
}

// A line of pieces [begin, end) placed from `at` where its order of
// levels puts them from the line's direction (the left edge of each into
// `lefts`).  The characters that end a piece at a stray level
// (VeskStrayLevel, -1 for none) take no room but are a part of their level
// after the piece's in that order, as in the text laid out whole, where
// they may part the pieces around them; their columns are added to
// `strays`, with their piece, and the pieces to `drawn` from the left.
void VeskPlaceLine(const std::vector<int>& stray_levels,
                   const std::vector<uint8_t>& piece_levels,
                   const std::vector<int32_t>& widths, size_t begin, size_t end,
                   bool right_to_left, int64_t at, int64_t* lefts,
                   std::vector<std::pair<size_t, int64_t>>* strays,
                   std::vector<uint32_t>* drawn) {
  // Without strays the parts are the pieces, read where they stand; the
  // order is written into `drawn` and each part there made its piece.
  std::vector<uint8_t> parts;
  std::vector<size_t> piece_at;  // each part's piece, in the text's order; past end: stray
  if (!stray_levels.empty()) {
    for (size_t piece = begin; piece < end; ++piece) {
      parts.push_back(piece_levels[piece]);
      piece_at.push_back(piece);
      if (stray_levels[piece] < 0) continue;
      parts.push_back(static_cast<uint8_t>(stray_levels[piece]));
      piece_at.push_back(end + piece);
    }
  }
  const size_t first_stray = strays->size(), first_drawn = drawn->size();
  if (piece_at.empty())
    VeskVisualOrderInto(piece_levels.data() + begin, end - begin, right_to_left ? 1 : 0,
                        drawn);
  else
    VeskVisualOrderInto(parts.data(), parts.size(), right_to_left ? 1 : 0, drawn);
  size_t placed = first_drawn;
  for (size_t k = first_drawn; k < drawn->size(); ++k) {
    const size_t part = (*drawn)[k];
    const size_t piece = piece_at.empty() ? begin + part : piece_at[part];
    if (piece < end) {
      lefts[piece] = at;
      at += widths[piece];
      (*drawn)[placed++] = static_cast<uint32_t>(piece);
    } else {
      strays->emplace_back(piece - end, at);
    }
  }
  drawn->resize(placed);
  std::sort(strays->begin() + first_stray, strays->end());
}

// A shaped word's clusters as the word laid out whole has them, for the
// walks of its runs' clusters that select and highlight (word_selection.cpp,
// word_drawing.cpp).  A drag over a long word walks every cluster of the
// run under the pointer at each step, so the walk reads the run once
// (WalkedRunOf) and hands each cluster on here, inline; only a run's first
// and last clusters, which may be parts of one cluster with a neighbour
// run's, go to JoinParts (word_clusters.cpp).
#ifndef VESKHTML_WORD_CLUSTERS_H
#define VESKHTML_WORD_CLUSTERS_H

#include <cstddef>
#include <vector>

#include "shaped_text.h"
#include "veskhtml/layout/inline_cells.h"

// A run's clusters (RunClusters), placed in the word by the walked run,
// each handed to `take` as a WordCluster; a cluster whose parts stand in
// runs of their own is handed once, with its last part (JoinParts), *parts
// carrying it from run to run over the walk.  Only a run's first and last
// clusters may be such parts: the others go to `take` straight from the
// loop, which a drag runs over every cluster of a long run at each step.
template <typename Take>
void VeskHtmlWordCell::TakeWholeClusters(const WalkedRun& run,
                                         const std::vector<VeskTextCluster>& clusters,
                                         WordCluster* parts, Take take) const {
  const size_t count = clusters.size();
  if (count == 0) return;
  const VeskTextCluster* const at = clusters.data();
  const int64_t left = run.left;
  const size_t first = run.first, last = count - 1;
  auto placed = [at, left, first](size_t k, size_t to) {
    return WordCluster{left + at[k].left, left + at[k].right, first + at[k].first, to};
  };
  WordCluster edge = placed(0, count > 1 ? first + at[1].first : run.end);
  if (JoinParts(true, run.continues, count == 1 && run.goes_on, parts, &edge)) take(edge);
  if (count == 1) return;
  for (size_t k = 1; k < last; ++k) take(placed(k, first + at[k + 1].first));
  edge = placed(last, run.end);
  if (JoinParts(false, false, run.goes_on, parts, &edge)) take(edge);
}

#endif  // VESKHTML_WORD_CLUSTERS_H

// A shaped word's clusters as the word laid out whole has them, for the
// walks of its runs' clusters that select and highlight (word_selection.cpp,
// word_drawing.cpp).  A drag over a long word walks every cluster of the
// run under the pointer at each step, so the walk reads the run once
// (WalkedRunOf) and takes each cluster here, inline; only a run's first and
// last clusters, which may be parts of one cluster with a neighbour run's,
// go to JoinParts (word_clusters.cpp).
#ifndef VESKHTML_WORD_CLUSTERS_H
#define VESKHTML_WORD_CLUSTERS_H

#include <cstddef>
#include <vector>

#include "shaped_text.h"
#include "veskhtml/layout/inline_cells.h"

// Cluster k of a run's clusters (RunClusters), placed in the word by the
// walked run, into *whole; false for a part of a cluster whose parts
// stand in runs of their own, but its last (JoinParts).  *parts carries
// such a cluster's parts from run to run over the walk.
inline bool VeskHtmlWordCell::WholeCluster(const WalkedRun& run,
                                           const std::vector<VeskTextCluster>& clusters,
                                           size_t k, WordCluster* parts,
                                           WordCluster* whole) const {
  const bool is_last = k + 1 == clusters.size();
  whole->left = run.left + clusters[k].left;
  whole->right = run.left + clusters[k].right;
  whole->from = run.first + clusters[k].first;
  whole->to = is_last ? run.end : run.first + clusters[k + 1].first;
  if (k != 0 && !is_last) return true;
  // A copy goes out, so that the walk keeps *whole and the run in
  // registers.
  WordCluster joined = *whole;
  const bool given =
      JoinParts(k == 0, k == 0 && run.continues, is_last && run.goes_on, parts, &joined);
  *whole = joined;
  return given;
}

#endif  // VESKHTML_WORD_CLUSTERS_H

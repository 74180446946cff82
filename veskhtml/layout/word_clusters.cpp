// The grapheme clusters of a shaped word's runs as the word laid out
// whole has them (inline_cells.h): each run's clusters from its layout,
// reaching where the text laid out whole puts the characters that end it
// at another level or at the paragraph's end, and a cluster whose parts
// stand in runs of their own taken as one.
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>
#include <cstdint>

#include "shaped_text.h"

// The clusters of a run laid out whole: those its kept layout gives, else
// those of a layout made now (into `laid_out`).
const std::vector<VeskTextCluster>& VeskHtmlWordCell::RunClusters(
    wxDC& dc, size_t run, std::vector<VeskTextCluster>* laid_out) const {
  VeskShapedLayout* kept = KeptLayout(dc, run);
  if (kept) return kept->GetClusters();
  std::vector<bool> added;
  const wxString drawn = DrawnText(dc, run, &added);
  *laid_out = VeskLayOutClusters(dc, drawn, RunHanding(run), &added);
  if (!added.empty()) {
    // The characters handed over beside the run's own are clusters of
    // their own, but a carrier letter, which takes the marks after it into
    // its cluster: a cluster starts at its first character of the run's
    // own, the run's clusters counted from the run's first character.
    std::vector<uint32_t> own_at(added.size() + 1, 0);
    for (size_t k = 0; k < added.size(); ++k) own_at[k + 1] = own_at[k] + !added[k];
    std::vector<VeskTextCluster> own;
    own.reserve(laid_out->size());
    for (size_t k = 0; k < laid_out->size(); ++k) {
      VeskTextCluster cluster = (*laid_out)[k];
      const size_t end = k + 1 < laid_out->size() ? (*laid_out)[k + 1].first : added.size();
      size_t first = cluster.first;
      while (first < end && first < added.size() && added[first]) ++first;
      if (first >= end || first >= added.size()) continue;
      cluster.first = own_at[first];
      own.push_back(cluster);
    }
    laid_out->swap(own);
  }
  ReachTheParagraphEnd(run, laid_out);
  ReachTheStrays(run, laid_out);
  return *laid_out;
}

// Characters the bidirectional algorithm removes (joiners, soft hyphens)
// that end the word take the paragraph's level in the text laid out whole
// (rule L1), and stand at its far end however far the first character of
// their cluster stands from it: that cluster's columns reach the far end
// of the word (its right edge, its left one when it is written from the
// right).  The run that holds the last other character of the word holds
// such a cluster; in a word of tabs that far end is elsewhere, and the run
// is left as it is.
bool VeskHtmlWordCell::ReachesTheParagraphEnd(size_t run) const {
  const size_t first = RunFirst(run), end = RunEnd(run), length = m_word.length();
  if (!RunWrapped(run) || first >= end) return false;
  if (end < length && !VeskIsRemovedByTheAlgorithm(m_word[end].GetValue())) return false;
  if (!VeskIsRemovedByTheAlgorithm(m_word[end - 1].GetValue())) return false;
  size_t own = end - 1;
  while (own > first && VeskIsRemovedByTheAlgorithm(m_word[own].GetValue())) --own;
  if (VeskIsRemovedByTheAlgorithm(m_word[own].GetValue())) return false;
  for (size_t k = end; k < length; ++k) {
    if (!VeskIsRemovedByTheAlgorithm(m_word[k].GetValue())) return false;
  }
  return m_word.find('\t') == wxString::npos;
}

void VeskHtmlWordCell::ReachTheParagraphEnd(size_t run,
                                            std::vector<VeskTextCluster>* clusters) const {
  if (clusters->empty() || !ReachesTheParagraphEnd(run)) return;
  const size_t first = RunFirst(run), end = RunEnd(run);
  const int64_t edge = VeskIsRightToLeft(m_word) ? -RunLeft(run) : m_width - RunLeft(run);
  // The clusters from the last that holds a character the algorithm keeps.
  for (size_t k = clusters->size(); k-- > 0;) {
    VeskTextCluster& cluster = (*clusters)[k];
    const size_t from = first + cluster.first;
    const size_t to = k + 1 < clusters->size() ? first + (*clusters)[k + 1].first : end;
    bool kept = false;
    for (size_t i = from; i < to && !kept; ++i)
      kept = !VeskIsRemovedByTheAlgorithm(m_word[i].GetValue());
    if (!kept) {
      cluster.left = cluster.right = static_cast<int32_t>(edge);
      continue;
    }
    cluster.left = static_cast<int32_t>(std::min<int64_t>(cluster.left, edge));
    cluster.right = static_cast<int32_t>(std::max<int64_t>(cluster.right, edge));
    return;
  }
}

// The column where the text laid out whole puts the characters that end
// a run inside its last cluster at another direction level than the
// run's (none: false).
bool VeskHtmlWordCell::StrayColumn(size_t run, int64_t* column) const {
  if (!m_runs || m_runs->strays.empty()) return false;
  const std::vector<std::pair<uint32_t, int64_t>>& strays = m_runs->strays;
  const auto found = std::lower_bound(strays.begin(), strays.end(),
                                      std::make_pair(static_cast<uint32_t>(run), INT64_MIN));
  if (found == strays.end() || found->first != run) return false;
  *column = found->second;
  return true;
}

// Whether a run's clusters may reach past its own columns.
bool VeskHtmlWordCell::ClustersReachOut(size_t run) const {
  int64_t column = 0;
  return ReachesTheParagraphEnd(run) || StrayColumn(run, &column);
}

// The run's last cluster takes in the column of its characters at a stray
// level, as the display system's box of a cluster is the union of its
// characters' boxes.
void VeskHtmlWordCell::ReachTheStrays(size_t run,
                                      std::vector<VeskTextCluster>* clusters) const {
  int64_t column = 0;
  if (clusters->empty() || !StrayColumn(run, &column)) return;
  const int64_t edge = column - RunLeft(run);
  VeskTextCluster& last = clusters->back();
  last.left = static_cast<int32_t>(std::min<int64_t>(last.left, edge));
  last.right = static_cast<int32_t>(std::max<int64_t>(last.right, edge));
}

// Whether a run starts inside the last cluster of the run before it.
bool VeskHtmlWordCell::ContinuesACluster(size_t run) const {
  if (!m_runs || m_runs->continued.empty()) return false;
  return std::binary_search(m_runs->continued.begin(), m_runs->continued.end(),
                            static_cast<uint32_t>(run));
}

const VeskHtmlWordCell::WordCluster VeskHtmlWordCell::kNoParts = {INT64_MAX, INT64_MIN,
                                                                  SIZE_MAX, 0};

VeskHtmlWordCell::WalkedRun VeskHtmlWordCell::WalkedRunOf(size_t run) const {
  return WalkedRun{RunLeft(run), RunFirst(run), RunEnd(run), ContinuesACluster(run),
                   ContinuesACluster(run + 1)};
}

// The first or last cluster of a run (TakeWholeClusters) as the word laid out
// whole has it: whether the run continues the cluster before it, whether
// the cluster goes on into the next run.  A cluster whose parts stand in
// runs of their own (ContinuesACluster) is gathered into *parts over a
// walk of the runs in their logical order, and given by its last part as
// the union of its parts' columns and characters, as the display
// system's box of a cluster is the union of its characters' boxes; false
// for its other parts.  The parts start anew (kNoParts) when a cluster is
// given and at a run that does not continue one: a walk that passes over
// runs (those of characters outside a selection) leaves out the parts it
// did not meet.
bool VeskHtmlWordCell::JoinParts(bool is_first, bool continues, bool goes_on,
                                 WordCluster* parts, WordCluster* whole) {
  if (is_first && !continues) *parts = kNoParts;
  if (!continues && !goes_on) return true;
  parts->left = std::min(parts->left, whole->left);
  parts->right = std::max(parts->right, whole->right);
  parts->from = std::min(parts->from, whole->from);
  parts->to = std::max(parts->to, whole->to);
  if (goes_on) return false;
  *whole = *parts;
  *parts = kNoParts;
  return true;
}

// Text as the display system shapes it, for word cells (inline_cells.h).
//
// The display system lays a text out whole: it joins and reorders letters,
// puts marks on their base letters and writes right-to-left scripts from
// the right.  A text cut into pieces that are drawn one after the other
// looks the same only where every character is drawn alike alone and in
// company: those are the simple texts, which the widget may cut anywhere.
// Every other text is measured, drawn and hit as the display system lays
// it out whole, its grapheme clusters (a letter with its marks, a conjunct)
// being the smallest parts a selection takes.
//
// Everything here measures in the device context's current font, through
// the display system's own text layout (Pango, as the toolkit draws text).
#ifndef VESKHTML_SHAPED_TEXT_H
#define VESKHTML_SHAPED_TEXT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

class wxDC;

// Whether characters [from, to) of the text are all of the simple kind:
// left-to-right letters, digits, punctuation and symbols of scripts that
// neither join nor reorder, without marks or invisible controls, and tabs.
bool VeskIsSimpleText(const wxString& text, size_t from, size_t to);

// Whether the text, laid out alone, is written from the right (its first
// letter of a strong direction is a right-to-left one).
bool VeskIsRightToLeft(const wxString& text);

// Where the grapheme clusters of the text begin, in order: 0 first (for a
// text that is not empty); the text's length is not among them.
std::vector<size_t> VeskClusterStarts(const wxString& text);

// One grapheme cluster of a text laid out whole: its first character and
// the columns its letters take, [left, right) from the text's left edge.
struct VeskTextCluster {
  size_t first;
  int64_t left;
  int64_t right;
};

// The clusters of the text laid out whole in the device context's font, in
// the text's (logical) order; a cluster ends where the next one begins.
std::vector<VeskTextCluster> VeskLayOutClusters(wxDC& dc, const wxString& text);

#endif

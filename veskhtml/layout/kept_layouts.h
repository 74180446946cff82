// The layouts of long shaped runs that word cells keep (inline_cells.h),
// within one bound of bytes for every window of the process.
//
// A run of a shaped word laid out whole keeps its layout (shaped_text.h)
// so that a paint or a drag step over it costs what the part in view
// costs.  A page may hold any number of such runs; the layouts are kept
// here, by the word cell and run they are of, and those drawn least
// recently are let go once they hold kKeptLayoutBytes in all: a layout let
// go is made again when its run is drawn or selected again.  One layout
// too large for the bound alone (a run of a few hundred thousand
// characters) is kept beside them, the one drawn most recently, so that a
// page of one such word draws as fast as a page of a shorter one.  Used
// from the thread that draws the windows; a pointer handed out stays valid
// until the next call.
#ifndef VESKHTML_KEPT_LAYOUTS_H
#define VESKHTML_KEPT_LAYOUTS_H

#include <cstddef>
#include <memory>

#include <wx/string.h>

class wxDC;
class VeskShapedLayout;

// The bytes the kept layouts may hold in all, besides the one too large.
const size_t kKeptLayoutBytes = size_t(8) << 20;

// The layout of run `run` of `owner` (a word cell), whose text is `text`,
// in the device context's font and scale: the one kept if it was made for
// them, else one made now and kept.
VeskShapedLayout* VeskKeptLayout(const void* owner, size_t run, wxDC& dc,
                                 const wxString& text);

// Keeps a layout made for run `run` of `owner` (when the word is measured).
void VeskKeepLayout(const void* owner, size_t run, std::unique_ptr<VeskShapedLayout> layout);

// Lets the layout kept for run `run` of `owner` go (the word goes).
void VeskForgetLayout(const void* owner, size_t run);

#endif

// The layouts of long shaped runs that word cells keep (inline_cells.h),
// within bounds of bytes for every window of the process.
//
// A run of a shaped word laid out whole keeps its layout (shaped_text.h)
// so that a paint or a drag step over it costs what the part in view
// costs.  A page may hold any number of such runs; the layouts are kept
// here, by the word cell and run they are of, each counted with the bytes
// it holds (VeskShapedLayout::GetBytes).  What a paint draws stays laid
// out for the next one, in every view (a window, each painting its own
// page): the layouts drawn in each view's latest paint that drew any are
// kept while they hold kShownLayoutBytes in that view, and the others,
// those drawn least recently let go first, while they hold
// kKeptLayoutBytes; the one handed out last stays until the next call,
// whatever it holds.  All of them hold at most the two bounds together:
// past that the layouts drawn least recently go whatever drew them, so
// views that show more than that between them lay out again.  A layout
// let go is made again when its run is drawn or selected again.  Used
// from the thread that draws the windows; a pointer handed out stays
// valid until the next call.
#ifndef VESKHTML_KEPT_LAYOUTS_H
#define VESKHTML_KEPT_LAYOUTS_H

#include <cstddef>
#include <memory>

#include <wx/string.h>

class wxDC;
class VeskShapedLayout;
struct VeskHanding;

// The bytes the layouts not drawn in the latest paint may hold in all.
const size_t kKeptLayoutBytes = size_t(8) << 20;
// The bytes the layouts drawn in the latest paint may hold in all.
const size_t kShownLayoutBytes = size_t(64) << 20;

// The layout of run `run` of `owner` (a word cell), whose text is `text`
// handed so, in the device context's font and scale: the one kept if it
// was made for them, else one made now and kept.  During a paint it
// counts as drawn.
VeskShapedLayout* VeskKeptLayout(const void* owner, size_t run, wxDC& dc, const wxString& text,
                                 const VeskHanding& handing);

// Keeps a layout made for run `run` of `owner` (when the word is measured),
// unless the layouts not drawn in the latest paint hold the bound already
// (those of the words measured before it, nearer the page's top).
void VeskKeepLayout(const void* owner, size_t run, std::unique_ptr<VeskShapedLayout> layout);

// Lets the layout kept for run `run` of `owner` go (the word goes).
void VeskForgetLayout(const void* owner, size_t run);

// A paint of `view` (any address that stands for one window while it
// lives) begins and ends (VeskHtmlPaintInfo's life): the layouts it draws
// are those of the view's latest paint, and once it ends the layouts no
// view's latest paint drew are let go down to their bound.  Paints may
// nest (a paint inside another counts as part of it, whatever its view).
void VeskKeptLayoutsPaintBegins(const void* view);
void VeskKeptLayoutsPaintEnds();

// The view paints no more (its window goes): what it drew counts as drawn
// by none, and its address may stand for another view.
void VeskKeptLayoutsViewGoes(const void* view);

#endif

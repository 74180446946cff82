// The kept layouts of long shaped runs (kept_layouts.h): a bounded cache
// (bounded_cache.h) keyed by the word cell's address and the run's index,
// each layout marked with the view and the paint that drew it last.
#include "kept_layouts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "shaped_text.h"
#include "veskhtml/layout/bounded_cache.h"

namespace {

// A layout, the view that drew it last and the paint of that view that
// did (0: none), and the bytes it is counted as holding.
struct Kept {
  std::unique_ptr<VeskShapedLayout> layout;
  const void* view;
  uint64_t paint;
  size_t bytes;
};

typedef VeskBoundedCache<Kept> LayoutCache;

// A key of the owner's address and the run's index, as bytes.
class Key {
public:
  Key(const void* owner, size_t run) {
    std::memcpy(m_bytes, &owner, sizeof owner);
    std::memcpy(m_bytes + sizeof owner, &run, sizeof run);
  }
  std::string_view View() const { return std::string_view(m_bytes, sizeof m_bytes); }

private:
  char m_bytes[sizeof(void*) + sizeof(size_t)];
};

// A view's latest paint that drew a kept layout, or the one under way that
// does, and the one before it; a paint of the view that draws none (of
// short words only) leaves what the one before drew as it was.  Paints of
// every view are numbered in one count, so a number is of one view only.
struct ViewPaints {
  uint64_t latest = 0;
  uint64_t before = 0;
  // The bytes of the layouts marked with the latest paint (at most: one
  // let go past both bounds is not taken off).
  size_t shown = 0;
};

struct KeptLayouts {
  // Both bounds in all: past them the layouts drawn least recently go,
  // whatever drew them.
  LayoutCache cache{kKeptLayoutBytes + kShownLayoutBytes};
  std::map<const void*, ViewPaints> views;
  uint64_t paints = 0;            // the paints numbered so far
  int painting = 0;               // paints under way, one inside the other
  const void* painter = nullptr;  // the view of the outermost one
  bool drawn = false;             // whether the paint under way drew a kept layout
  // The layout handed out last, which stays until the next call, the key
  // it is kept under, and the one too large for both bounds that it may be.
  const VeskShapedLayout* newest = nullptr;
  std::string newest_key;
  std::unique_ptr<VeskShapedLayout> passing;

  // Whether a layout is spared the bound of those not in view: drawn in
  // its view's latest paint or, while a paint of that view is under way,
  // in the one before (it may not have reached them yet), or handed out
  // last.
  bool Spares(const Kept& kept) const {
    if (kept.layout.get() == newest) return true;
    if (kept.paint == 0) return false;
    const auto found = views.find(kept.view);
    if (found == views.end()) return false;
    const ViewPaints& view = found->second;
    return kept.paint == view.latest ||
           (drawn && kept.view == painter && kept.paint == view.before);
  }

  // A layout drawn now is marked with this paint of its view while those
  // marked hold less than their bound.
  void MarkDrawn(Kept* kept) {
    if (painting == 0) return;
    ViewPaints& view = views[painter];
    if (!drawn) {
      drawn = true;
      view.before = view.latest;
      view.latest = ++paints;
      view.shown = 0;
    }
    if (kept->view == painter && kept->paint == view.latest) return;
    if (kept->bytes > kShownLayoutBytes - std::min(view.shown, kShownLayoutBytes)) return;
    Unmark(*kept);
    kept->view = painter;
    kept->paint = view.latest;
    view.shown += kept->bytes;
  }

  // The layout no longer counts among those of its view's latest paint.
  void Unmark(const Kept& kept) {
    const auto found = views.find(kept.view);
    if (found == views.end() || found->second.latest != kept.paint) return;
    ViewPaints& view = found->second;
    view.shown -= std::min(view.shown, kept.bytes);
  }

  // A layout changes what it holds while it is handed out (its first
  // drawing keeps its clusters, a drawing lays out another window), and
  // is let go by what it held when last counted: the one handed out last
  // is counted again before anything else is done, and kept anew, those
  // drawn least recently going first where it grew past the bound.
  void Recount() {
    if (!newest || newest == passing.get()) return;
    Kept* found = cache.Get(newest_key);
    if (!found || found->layout.get() != newest) return;
    const size_t bytes = newest->GetBytes();
    if (bytes == found->bytes) return;
    Unmark(*found);
    Kept moved{std::move(found->layout), found->view, found->paint, bytes};
    cache.Erase(newest_key);
    Kept* placed = cache.Put(newest_key, std::move(moved), bytes);
    if (!placed) {
      passing = std::move(moved.layout);
      return;
    }
    const auto view = views.find(placed->view);
    if (view == views.end() || view->second.latest != placed->paint) return;
    if (bytes > kShownLayoutBytes - std::min(view->second.shown, kShownLayoutBytes)) {
      placed->paint = 0;  // past the bound of those shown: one of the others
      return;
    }
    view->second.shown += bytes;
  }

  void LetOthersGo() {
    cache.Trim(kKeptLayoutBytes, [this](const Kept& kept) { return Spares(kept); });
  }

  size_t OthersBytes() const {
    return cache.BytesNotSpared([this](const Kept& kept) { return Spares(kept); });
  }

  VeskShapedLayout* HandOut(Kept* kept, std::string_view key) {
    MarkDrawn(kept);
    newest = kept->layout.get();
    newest_key.assign(key.data(), key.size());
    return kept->layout.get();
  }
};

// Made on first use and never destroyed: a word cell may go after the
// statics do, at the program's end.
KeptLayouts& Layouts() {
  static KeptLayouts* kept = new KeptLayouts;
  return *kept;
}

// Keeps the layout and answers it; one too large for both bounds is kept
// until the next call only.
VeskShapedLayout* Keep(const Key& key, std::unique_ptr<VeskShapedLayout> layout) {
  KeptLayouts& kept = Layouts();
  kept.passing.reset();
  const size_t bytes = layout->GetBytes();
  // The cache leaves an entry it does not keep as it was: the layout is
  // then still the entry's to pass on.
  Kept entry{std::move(layout), nullptr, 0, bytes};
  Kept* placed = kept.cache.Put(key.View(), std::move(entry), bytes);
  if (!placed) {
    kept.passing = std::move(entry.layout);
    kept.newest = kept.passing.get();
    return kept.passing.get();
  }
  VeskShapedLayout* handed = kept.HandOut(placed, key.View());
  kept.LetOthersGo();
  return handed;
}

}  // namespace

VeskShapedLayout* VeskKeptLayout(const void* owner, size_t run, wxDC& dc, const wxString& text,
                                 const VeskHanding& handing) {
  KeptLayouts& kept = Layouts();
  kept.Recount();
  const Key key(owner, run);
  if (Kept* found = kept.cache.Get(key.View())) {
    if (found->layout->IsFor(dc)) return kept.HandOut(found, key.View());
  }
  return Keep(
      key, std::unique_ptr<VeskShapedLayout>(new VeskShapedLayout(dc, text, false, handing)));
}

// A page's words are measured from its top, which its first paint shows:
// outside a paint those measured first keep their layouts, and a word
// measured once they hold the bound keeps none until it is drawn.
void VeskKeepLayout(const void* owner, size_t run, std::unique_ptr<VeskShapedLayout> layout) {
  KeptLayouts& kept = Layouts();
  kept.Recount();
  const size_t others = kept.OthersBytes();
  if (kept.painting == 0 && others > 0 &&
      (others >= kKeptLayoutBytes || layout->GetBytes() > kKeptLayoutBytes - others)) {
    VeskForgetLayout(owner, run);
    return;
  }
  Keep(Key(owner, run), std::move(layout));
}

void VeskForgetLayout(const void* owner, size_t run) {
  KeptLayouts& kept = Layouts();
  kept.Recount();
  const Key key(owner, run);
  if (Kept* found = kept.cache.Get(key.View())) {
    if (found->layout.get() == kept.newest) kept.newest = nullptr;
    kept.Unmark(*found);
    kept.cache.Erase(key.View());
  }
}

void VeskKeptLayoutsPaintBegins(const void* view) {
  KeptLayouts& kept = Layouts();
  kept.Recount();
  if (kept.painting++ > 0) return;
  kept.drawn = false;
  kept.painter = view;
}

void VeskKeptLayoutsPaintEnds() {
  KeptLayouts& kept = Layouts();
  kept.Recount();
  if (kept.painting == 0 || --kept.painting > 0 || !kept.drawn) return;
  kept.drawn = false;
  kept.LetOthersGo();
}

void VeskKeptLayoutsViewGoes(const void* view) { Layouts().views.erase(view); }

// The kept layouts of long shaped runs (kept_layouts.h): a bounded cache
// (bounded_cache.h) keyed by the word cell's address and the run's index,
// each layout marked with the paint that drew it last.
#include "kept_layouts.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "shaped_text.h"
#include "veskhtml/layout/bounded_cache.h"

namespace {

// A layout, and the paint that drew it last (0: none).
struct Kept {
  std::unique_ptr<VeskShapedLayout> layout;
  uint64_t paint;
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

struct KeptLayouts {
  // Both bounds in all: past them the layouts drawn least recently go,
  // whatever drew them.
  LayoutCache cache{kKeptLayoutBytes + kShownLayoutBytes};
  // The latest paint that drew a kept layout, or the one under way that
  // does: a paint of another window that draws none (of short words only)
  // leaves what this one drew as it was.
  uint64_t paint = 1;
  int painting = 0;  // paints under way, one inside the other
  bool drawn = false;  // whether the paint under way drew a kept layout
  // The bytes of the layouts marked with the latest paint (at most: one
  // let go past both bounds is not taken off).
  size_t shown = 0;
  // The layout handed out last, which stays until the next call, and the
  // one too large for both bounds that it may be.
  const VeskShapedLayout* newest = nullptr;
  std::unique_ptr<VeskShapedLayout> passing;

  // Whether a layout is spared the bound of those not in view: drawn in
  // the latest paint or, while a paint is under way, in the one before
  // (it may not have reached them yet), or handed out last.
  bool Spares(const Kept& kept) const {
    return kept.paint == paint || (drawn && kept.paint + 1 == paint) ||
           kept.layout.get() == newest;
  }

  // A layout drawn now is marked with this paint while those marked hold
  // less than their bound.
  void MarkDrawn(Kept* kept) {
    if (painting == 0) return;
    if (!drawn) {
      drawn = true;
      ++paint;
      shown = 0;
    }
    if (kept->paint == paint) return;
    const size_t bytes = kept->layout->GetBytes();
    if (bytes > kShownLayoutBytes - shown) return;
    kept->paint = paint;
    shown += bytes;
  }

  void LetOthersGo() {
    cache.Trim(kKeptLayoutBytes, [this](const Kept& kept) { return Spares(kept); });
  }

  size_t OthersBytes() const {
    return cache.BytesNotSpared([this](const Kept& kept) { return Spares(kept); });
  }

  VeskShapedLayout* HandOut(Kept* kept) {
    MarkDrawn(kept);
    newest = kept->layout.get();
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
  Kept* placed = kept.cache.Put(key.View(), Kept{std::move(layout), 0}, bytes);
  if (!placed) {
    kept.passing = std::move(layout);
    kept.newest = kept.passing.get();
    return kept.passing.get();
  }
  VeskShapedLayout* handed = kept.HandOut(placed);
  kept.LetOthersGo();
  return handed;
}

}  // namespace

VeskShapedLayout* VeskKeptLayout(const void* owner, size_t run, wxDC& dc,
                                 const wxString& text) {
  KeptLayouts& kept = Layouts();
  const Key key(owner, run);
  if (Kept* found = kept.cache.Get(key.View())) {
    if (found->layout->IsFor(dc)) return kept.HandOut(found);
  }
  return Keep(key, std::unique_ptr<VeskShapedLayout>(new VeskShapedLayout(dc, text)));
}

// A page's words are measured from its top, which its first paint shows:
// outside a paint those measured first keep their layouts, and a word
// measured once they hold the bound keeps none until it is drawn.
void VeskKeepLayout(const void* owner, size_t run, std::unique_ptr<VeskShapedLayout> layout) {
  KeptLayouts& kept = Layouts();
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
  const Key key(owner, run);
  if (Kept* found = kept.cache.Get(key.View())) {
    if (found->layout.get() == kept.newest) kept.newest = nullptr;
    if (found->paint == kept.paint) kept.shown -= found->layout->GetBytes();
    kept.cache.Erase(key.View());
  }
}

void VeskKeptLayoutsPaintBegins() {
  KeptLayouts& kept = Layouts();
  if (kept.painting++ == 0) kept.drawn = false;
}

void VeskKeptLayoutsPaintEnds() {
  KeptLayouts& kept = Layouts();
  if (kept.painting == 0 || --kept.painting > 0 || !kept.drawn) return;
  kept.drawn = false;
  kept.LetOthersGo();
}

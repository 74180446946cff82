// The kept layouts of long shaped runs (kept_layouts.h): a bounded cache
// (bounded_cache.h) keyed by the word cell's address and the run's index,
// and a place for the one layout too large for it.
#include "kept_layouts.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "shaped_text.h"
#include "veskhtml/layout/bounded_cache.h"

namespace {

typedef VeskBoundedCache<std::unique_ptr<VeskShapedLayout>> LayoutCache;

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
  LayoutCache cache{kKeptLayoutBytes};
  std::string large_key;  // the key of the layout too large for the cache
  std::unique_ptr<VeskShapedLayout> large;
};

// Made on first use and never destroyed: a word cell may go after the
// statics do, at the program's end.
KeptLayouts& Kept() {
  static KeptLayouts* kept = new KeptLayouts;
  return *kept;
}

// Keeps the layout, in the cache or in the place beside it, and answers it.
VeskShapedLayout* Keep(const Key& key, std::unique_ptr<VeskShapedLayout> layout) {
  KeptLayouts& kept = Kept();
  if (kept.large && kept.large_key == key.View()) {
    kept.large.reset();
    kept.large_key.clear();
  }
  const size_t bytes = layout->GetBytes();
  if (std::unique_ptr<VeskShapedLayout>* placed =
          kept.cache.Put(key.View(), std::move(layout), bytes))
    return placed->get();
  kept.large_key.assign(key.View().data(), key.View().size());
  kept.large = std::move(layout);
  return kept.large.get();
}

}  // namespace

VeskShapedLayout* VeskKeptLayout(const void* owner, size_t run, wxDC& dc,
                                 const wxString& text) {
  KeptLayouts& kept = Kept();
  const Key key(owner, run);
  if (kept.large && kept.large_key == key.View()) {
    if (kept.large->IsFor(dc)) return kept.large.get();
  } else if (std::unique_ptr<VeskShapedLayout>* found = kept.cache.Get(key.View())) {
    if ((*found)->IsFor(dc)) return found->get();
  }
  return Keep(key, std::unique_ptr<VeskShapedLayout>(new VeskShapedLayout(dc, text)));
}

void VeskKeepLayout(const void* owner, size_t run, std::unique_ptr<VeskShapedLayout> layout) {
  Keep(Key(owner, run), std::move(layout));
}

void VeskForgetLayout(const void* owner, size_t run) {
  KeptLayouts& kept = Kept();
  const Key key(owner, run);
  kept.cache.Erase(key.View());
  if (kept.large && kept.large_key == key.View()) {
    kept.large.reset();
    kept.large_key.clear();
  }
}

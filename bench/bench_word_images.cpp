/*
 * Word images: 1 000 word forms of the bundled Spanish data rendered as
 * large word pictures (46 points at 96 dots per inch, margin 6) by our
 * renderer, shaping, rasterising and encoding each as a BMP file, beside
 * plain FreeType and HarfBuzz calls that shape the same words and
 * rasterise them, each glyph once, into a grey picture sized by the
 * outlines' control boxes.
 *
 * Both open the font face anew for every word, as the renderer must (the
 * program renders each word once per run, then serves the cached file).
 * A third figure keeps the face and the HarfBuzz font open across words,
 * to show what that opening costs.  Before timing, every word's ink is
 * compared between ours and the reference, pixel for pixel.
 *
 * The cold-start figure is the first "imgfs:" request of each of those
 * words' images, from the location to the opened memory file: the image
 * list lookup, rendering, BMP and base64 encoding, decoding, the toolkit's
 * BMP reader and writer and the memory file.  Each name is asked for once
 * (a second request is served from memory), so it runs 1 000 iterations
 * once, beside the renderer's own time per word.  Before timing, the
 * high-resolution names of the same words are served and compared with
 * the renderer's pictures.
 *
 * The words are the first 1 000 distinct forms of the image list of the
 * generated configuration document, in image-number order.
 */
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fh_font_env.h"
#include "language_config.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/string_func.h"
#include "mrd_app_state.h"
#include "mrd_env.h"
#include "mrd_fs.h"

namespace {

using bench_support::RatioReporter;

const size_t kWordCount = 1000;
const double kSize = 46.0;
const int32_t kResolution = 96;
const int kMargin = 6;

std::string gentiumPath() {
  return std::string(MORPHODRILL_TEST_FONT_DIR) + "/GentiumPlus-R.ttf";
}

std::string ezraPath() { return std::string(MORPHODRILL_TEST_FONT_DIR) + "/SILEOT.ttf"; }

std::string documentPath() { return MORPHODRILL_SPANISH_JSON; }

/* A renderer as the program makes it, at the benchmark's resolution. */
std::unique_ptr<FHFontEnv> newRenderer() {
  std::unique_ptr<FHFontEnv> renderer(new FHFontEnv(kResolution, kResolution, 1.0));
  renderer->addFont(ezraPath());
  renderer->addFont(gentiumPath());
  renderer->setBackgroundColour(RGBAColour(255, 255, 255, 255));
  renderer->setForegroundColour(RGBAColour(0, 0, 0, 255));
  return renderer;
}

/* The application state the handler and the word-image lookups read: the
 * bundled document held without a database, and a renderer. */
struct ProgramState {
  MRDAppState state;
  bool ok = false;

  ProgramState() {
    std::ifstream in(documentPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    JSONReader reader;
    bool parsed = false;
    std::unique_ptr<JSONValue> document(reader.parse(text.str(), parsed));
    if (!parsed) {
      std::fprintf(stderr, "%s: %s\n", documentPath().c_str(), reader.getError().c_str());
      return;
    }
    state.m_mrdEnv.reset(new MRDEnv());
    state.m_mrdEnv->storeDatabase(kEditionDatabase, nullptr, std::move(document));
    state.m_fontEnv = newRenderer();
    ok = true;
  }
};

ProgramState& program() {
  static ProgramState state;
  return state;
}

/* One word of the list and the image number that shows it. */
struct Word {
  std::string form;
  int32_t number;
};

std::vector<Word> bundledWordForms() {
  std::vector<Word> list;
  if (!program().ok) return list;
  std::vector<int32_t> numbers;
  for (const std::string& id : getImageIds("spanish")) {
    numbers.push_back(static_cast<int32_t>(string2longlong(id)));
  }
  std::sort(numbers.begin(), numbers.end());
  std::set<std::string> seen;
  for (int32_t number : numbers) {
    const std::string form = getImageText("spanish", long2string(number));
    if (list.size() < kWordCount && seen.insert(form).second) {
      list.push_back({form, number});
    }
  }
  return list;
}

const std::vector<Word>& wordList() {
  static const std::vector<Word> list = bundledWordForms();
  return list;
}

const std::vector<std::string>& words() {
  static const std::vector<std::string> forms = [] {
    std::vector<std::string> list;
    for (const Word& word : wordList()) list.push_back(word.form);
    return list;
  }();
  return forms;
}

/* ---- Ours ---- */

/* The word's picture as a BMP file; its length, 0 on failure. */
size_t renderOurs(FHFontEnv& renderer, const std::string& word,
                  std::unique_ptr<MRDBitmap>* keep = nullptr) {
  renderer.setFont("GentiumPlus", kSize, "esp");
  std::unique_ptr<MRDBitmap> picture = renderer.makeImage(word, 0, kMargin, false);
  uint8_t* bytes = nullptr;
  size_t length = 0;
  if (!picture || !picture->encodeBMP(bytes, length)) {
    length = 0;
  }
  benchmark::DoNotOptimize(bytes);
  std::free(bytes);
  if (keep != nullptr) {
    *keep = std::move(picture);
  }
  return length;
}

/* ---- The reference: plain library calls ---- */

/* A grey picture, 255 paper, 0 full ink. */
struct GreyPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

struct PlainFont {
  FT_Face face = nullptr;
  hb_font_t* font = nullptr;

  bool open(FT_Library library) {
    if (FT_New_Face(library, gentiumPath().c_str(), 0, &face) != 0) {
      return false;
    }
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kSize * 64), kResolution, kResolution);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    font = hb_ft_font_create(face, nullptr);
    return true;
  }
  void close() {
    hb_font_destroy(font);
    FT_Done_Face(face);
  }
};

struct PlacedGlyph {
  FT_OutlineGlyph glyph;
  int32_t x; /* origin, from the pen's start */
  int32_t y; /* origin, upward from the baseline */
};

/* Where FT_Outline_Render's spans land: rows go down from the top. */
struct GreyTarget {
  GreyPicture* picture;
  int32_t column;
  int32_t row;
};

void greySpans(int y, int count, const FT_Span* spans, void* user) {
  GreyTarget* target = static_cast<GreyTarget*>(user);
  uint8_t* line =
      &target->picture->pixels[static_cast<size_t>(target->row - y) * target->picture->width];
  for (int i = 0; i < count; ++i) {
    uint8_t* out = line + target->column + spans[i].x;
    for (int j = 0; j < spans[i].len; ++j) {
      out[j] = static_cast<uint8_t>(out[j] * (255 - spans[i].coverage) / 255);
    }
  }
}

int32_t floorPixel(FT_Pos value) { return static_cast<int32_t>(value >> 6); }
int32_t ceilPixel(FT_Pos value) { return static_cast<int32_t>((value + 63) >> 6); }

/* Shapes the word, boxes the glyphs by their outlines' control boxes and
 * paints them through the anti-aliasing rasteriser's spans, which is the
 * renderer's rasterisation (FreeType's bitmap path rounds coverage a
 * little differently). */
GreyPicture renderPlain(FT_Library library, const PlainFont& font, const std::string& word) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
  hb_buffer_set_language(buffer, hb_language_from_string("esp", -1));
  hb_buffer_add_utf8(buffer, word.data(), static_cast<int>(word.size()), 0,
                     static_cast<int>(word.size()));
  hb_shape(font.font, buffer, nullptr, 0);
  unsigned int count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);

  std::vector<PlacedGlyph> placed;
  int32_t pen_x = 0;
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  for (unsigned int i = 0; i < count; ++i) {
    FT_Glyph glyph = nullptr;
    if (FT_Load_Glyph(font.face, infos[i].codepoint, FT_LOAD_DEFAULT) == 0 &&
        FT_Get_Glyph(font.face->glyph, &glyph) == 0) {
      const PlacedGlyph g = {reinterpret_cast<FT_OutlineGlyph>(glyph),
                             pen_x + positions[i].x_offset / 64, positions[i].y_offset / 64};
      FT_BBox box;
      FT_Outline_Get_CBox(&g.glyph->outline, &box);
      left = std::min(left, g.x + floorPixel(box.xMin));
      right = std::max(right, g.x + ceilPixel(box.xMax));
      bottom = std::min(bottom, g.y + floorPixel(box.yMin));
      top = std::max(top, g.y + ceilPixel(box.yMax));
      placed.push_back(g);
    }
    pen_x += positions[i].x_advance / 64;
  }
  right = std::max(right, pen_x);

  GreyPicture picture;
  picture.width = right - left + 2 * kMargin;
  picture.height = top - bottom + 2 * kMargin;
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 255);
  for (const PlacedGlyph& g : placed) {
    GreyTarget target = {&picture, kMargin + g.x - left, kMargin + top - 1 - g.y};
    FT_Raster_Params params = {};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    params.gray_spans = greySpans;
    params.user = &target;
    FT_Outline_Render(library, &g.glyph->outline, &params);
    FT_Done_Glyph(reinterpret_cast<FT_Glyph>(g.glyph));
  }
  hb_buffer_destroy(buffer);
  return picture;
}

/* ---- The check that both draw the same ink ---- */

/* The ink's bounding box, cut out as grey values. */
template <typename Grey>
std::vector<int32_t> croppedInk(int32_t width, int32_t height, Grey grey) {
  int32_t x0 = width, x1 = -1, y0 = height, y1 = -1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (grey(x, y) != 255) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
  }
  std::vector<int32_t> ink = {x1 - x0, y1 - y0};
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      ink.push_back(grey(x, y));
    }
  }
  return ink;
}

bool sameInkEverywhere() {
  std::unique_ptr<FHFontEnv> renderer = newRenderer();
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  size_t differing = 0;
  for (const std::string& word : words()) {
    std::unique_ptr<MRDBitmap> ours;
    renderOurs(*renderer, word, &ours);
    PlainFont font;
    if (!ours || !font.open(library)) {
      ++differing;
      continue;
    }
    const GreyPicture plain = renderPlain(library, font, word);
    font.close();
    const std::vector<int32_t> ours_ink =
        croppedInk(ours->getWidth(), ours->getHeight(),
                   [&](int32_t x, int32_t y) { return ours->getPixel(x, y).red; });
    const std::vector<int32_t> plain_ink =
        croppedInk(plain.width, plain.height,
                   [&](int32_t x, int32_t y) { return plain.pixels[y * plain.width + x]; });
    if (ours_ink != plain_ink) {
      if (differing++ < 5) {
        std::fprintf(stderr, "different ink: %s\n", word.c_str());
      }
    }
  }
  FT_Done_FreeType(library);
  std::printf("%zu words; ink compared with the reference: %s\n", words().size(),
              differing == 0 ? "the same" : "DIFFERENT");
  return words().size() == kWordCount && differing == 0;
}

/* ---- The check that the handler serves the renderer's pictures ---- */

std::string location(const Word& word, const char* suffix) {
  return "imgfs:spanish/" + long2string(word.number) + suffix;
}

/* Serves every word's high-resolution name (a picture like the large one,
 * under a name the timing does not ask for) and compares it with the
 * renderer's picture. */
bool servedAsRendered() {
  std::unique_ptr<FHFontEnv> renderer = newRenderer();
  wxFileSystem fs;
  size_t differing = 0;
  for (const Word& word : wordList()) {
    std::unique_ptr<MRDBitmap> ours;
    renderOurs(*renderer, word.form, &ours);
    std::unique_ptr<wxFSFile> file(fs.OpenFile(location(word, "@2x")));
    wxImage served;
    if (file) served.LoadFile(*file->GetStream(), wxBITMAP_TYPE_BMP);
    bool same = ours && served.IsOk() && served.GetWidth() == ours->getWidth() &&
                served.GetHeight() == ours->getHeight();
    for (int32_t y = 0; same && y < ours->getHeight(); ++y) {
      for (int32_t x = 0; same && x < ours->getWidth(); ++x) {
        same = served.GetRed(x, y) == ours->getPixel(x, y).red;
      }
    }
    if (!same && differing++ < 5) {
      std::fprintf(stderr, "served differently: %s\n", word.form.c_str());
    }
  }
  std::printf("%zu words served through imgfs: compared with the renderer: %s\n",
              wordList().size(), differing == 0 ? "the same" : "DIFFERENT");
  return differing == 0;
}

/* ---- The benchmarks ---- */

void WordImages_Ours(benchmark::State& state) {
  std::unique_ptr<FHFontEnv> renderer = newRenderer();
  for (auto _ : state) {
    size_t bytes = 0;
    for (const std::string& word : words()) {
      bytes += renderOurs(*renderer, word);
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * words().size());
}

void WordImages_Reference(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  for (auto _ : state) {
    for (const std::string& word : words()) {
      PlainFont font;
      if (!font.open(library)) {
        state.SkipWithError("no font");
        break;
      }
      GreyPicture picture = renderPlain(library, font, word);
      benchmark::DoNotOptimize(picture.pixels.data());
      font.close();
    }
  }
  FT_Done_FreeType(library);
  state.SetItemsProcessed(state.iterations() * words().size());
}

void WordImages_ReferenceFaceKept(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  PlainFont font;
  if (!font.open(library)) {
    state.SkipWithError("no font");
  }
  for (auto _ : state) {
    for (const std::string& word : words()) {
      GreyPicture picture = renderPlain(library, font, word);
      benchmark::DoNotOptimize(picture.pixels.data());
    }
  }
  font.close();
  FT_Done_FreeType(library);
  state.SetItemsProcessed(state.iterations() * words().size());
}

/* One iteration per word: the first request of its large picture.  The
 * locations are made beforehand; a name served before would be a cache
 * hit, which the run refuses. */
void WordImages_FirstImgfsRequest(benchmark::State& state) {
  std::vector<std::string> locations;
  for (const Word& word : wordList()) {
    locations.push_back(location(word, ""));
  }
  wxFileSystem fs;
  size_t next = 0;
  for (auto _ : state) {
    if (next == locations.size() ||
        isServedImage(wordImageFileName("spanish", wordList()[next].number, false, false))) {
      state.SkipWithError("no uncached word left");
      break;
    }
    std::unique_ptr<wxFSFile> file(fs.OpenFile(locations[next++]));
    if (!file) {
      state.SkipWithError("no memory file");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(next));
}

BENCHMARK(WordImages_Ours)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(WordImages_Reference)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(WordImages_ReferenceFaceKept)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(WordImages_FirstImgfsRequest)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kWordCount)
    ->Repetitions(1);

void printRatios(const RatioReporter& reporter) {
  const double ratio = reporter.ratio("WordImages_Ours", "WordImages_Reference");
  if (ratio >= 0) {
    std::printf("ours/plain FreeType+HarfBuzz ratio: %.3f (goal: at most 1.2)\n", ratio);
  }
  const double kept = reporter.ratio("WordImages_Ours", "WordImages_ReferenceFaceKept");
  if (kept >= 0) {
    std::printf("ours/plain with the face kept open: %.3f (for information)\n", kept);
  }
  const double renderer = reporter.time("WordImages_Ours");           /* ms per word list */
  const double first = reporter.time("WordImages_FirstImgfsRequest"); /* us per request */
  if (renderer >= 0 && first >= 0) {
    std::printf("first imgfs: request of a word image: %.3f ms each (goal: under 2 ms); "
                "the renderer alone: %.3f ms a word\n",
                first / 1000, renderer / static_cast<double>(words().size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 1;
  wxInitAllImageHandlers();
  wxFileSystem::AddHandler(new wxMemoryFSHandler);
  wxFileSystem::AddHandler(new MRDFSHandler);
  return bench_support::runBenchmarks(argc, argv, RatioReporter::kRealTime, printRatios, [] {
    return program().ok && sameInkEverywhere() && servedAsRendered();
  });
}

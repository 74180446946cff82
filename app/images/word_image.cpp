/*
 * Word images (word_image.h).
 */
#include "word_image.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "font_env.h"
#include "language_config.h"
#include "monadex/foundation/base64.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "renderer_state.h"

namespace {

const char kSourceName[] = "mrdfs";

const double kLargeSize = 46.0;
const double kSmallSize = 20.0;
const int kMargin = 6;
const int kPixelOrder = 0; /* red, green, blue, alpha */

/* How a language's words are drawn. */
struct WordImageStyle {
  const char* languageTag; /* "heb", "grc", "esp", ... */
  const char* fontName;    /* PostScript name */
};

const struct {
  const char* language;
  WordImageStyle style;
} kStyles[] = {
    {"greek", {"grc", "GentiumPlus"}},   {"hebrew", {"heb", "EzraSIL"}},
    {"spanish", {"esp", "GentiumPlus"}}, {"latin", {"lat", "GentiumPlus"}},
    {"aramaic", {"heb", "EzraSIL"}},     {"italian", {"ita", "GentiumPlus"}},
};

const WordImageStyle kOtherStyle = {"eng", "GentiumPlus"};

/* The style of the language; kOtherStyle for a language not known. */
WordImageStyle wordImageStyle(const std::string& language) {
  for (const auto& entry : kStyles) {
    if (language == entry.language) return entry.style;
  }
  return kOtherStyle;
}

}  // namespace

namespace {

/* The picture of the word, drawn by the application's renderer.  Its margin
 * is 6 page pixels at every scale. */
std::unique_ptr<MRDBitmap> drawWordImage(const std::string& language, int32_t number,
                                         bool small, bool high_resolution) {
  const std::string text = getImageText(language, long2string(number));
  const WordImageStyle style = wordImageStyle(language);
  FontEnv* renderer = CurrentFontEnv();
  if (renderer == nullptr) {
    MONADEX_THROW(MonadexException, kSourceName,
                  "FontEnv not found for word image: " + language + "/" + long2string(number));
  }
  renderer->setFont(style.fontName, small ? kSmallSize : kLargeSize, style.languageTag);
  const int margin = static_cast<int>(kMargin * std::max(renderer->getScale(), 1.0) + 0.5);
  return renderer->makeImage(text, kPixelOrder, margin, high_resolution);
}

}  // namespace

std::string renderWordImage(const std::string& language, int32_t number, bool small,
                            bool high_resolution) {
  const std::unique_ptr<MRDBitmap> picture =
      drawWordImage(language, number, small, high_resolution);
  uint8_t* bytes = nullptr;
  size_t length = 0;
  if (!picture || !picture->encodeBMP(bytes, length)) {
    std::free(bytes);
    return "";
  }
  std::string encoded = base64Encode(bytes, length);
  std::free(bytes);
  return encoded;
}

int32_t wordImageDescent(const std::string& language, int32_t number, bool small) {
  FontEnv* renderer = CurrentFontEnv();
  if (renderer == nullptr) return -1;
  /* The widget asks for the "@2x" picture at a scale of 2 and more and
   * shows it at that scale; below, it shows the picture's own pixels. */
  const double scale = renderer->getScale() >= 2.0 ? renderer->getScale() : 1.0;
  try {
    const std::unique_ptr<MRDBitmap> picture = drawWordImage(language, number, small, scale > 1);
    if (!picture) return -1;
    return static_cast<int32_t>(picture->getDescent() / scale);
  } catch (...) { /* a word the list lacks (TagsException), or no picture */
    return -1;
  }
}

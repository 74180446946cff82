/*
 * Word images (word_image.h).
 */
#include "word_image.h"

#include <cstdlib>
#include <memory>

#include "font_env.h"
#include "language_config.h"
#include "monadex/foundation/base64.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "mrd_app.h"

namespace {

// Names the source in the exception that renderWordImage throws when no FontEnv is available.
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

// Languages are matched by exact, case-sensitive comparison against the first column, in table
// order; "aramaic" reuses Hebrew's tag and font.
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
  // A linear scan over the six entries; a name such as "german" or "Greek" matches none and gets
  // kOtherStyle, tagged "eng".
  for (const auto& entry : kStyles) {
    if (language == entry.language) return entry.style;
  }
  return kOtherStyle;
}

}  // namespace

// Builds the word's text, sets the font and size, draws it, encodes the picture as BMP and returns
// that BMP as base64 text; a failed drawing or encoding gives "".
std::string renderWordImage(const std::string& language, int32_t number, bool small,
                            bool high_resolution) {
  const std::string text = getImageText(language, long2string(number));
  const WordImageStyle style = wordImageStyle(language);
  FontEnv* renderer = MRDApp::GetFontEnv();
  if (renderer == nullptr) {
    MONADEX_THROW(MonadexException, kSourceName,
                  "FontEnv not found for word image: " + language + "/" + long2string(number));
  }
  // The font must be set before makeImage draws; small picks 20.0, otherwise 46.0.
  renderer->setFont(style.fontName, small ? kSmallSize : kLargeSize, style.languageTag);
  const std::unique_ptr<MRDBitmap> picture =
      renderer->makeImage(text, kPixelOrder, kMargin, high_resolution);
  uint8_t* bytes = nullptr;
  size_t length = 0;
  // std::free on a null pointer does nothing, so this line holds whether or not encodeBMP
  // allocated before failing.
  if (!picture || !picture->encodeBMP(bytes, length)) {
    std::free(bytes);
    return "";
  }
  std::string encoded = base64Encode(bytes, length);
  std::free(bytes);
  return encoded;
}

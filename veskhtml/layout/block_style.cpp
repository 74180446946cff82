// Block styles (block_style.h) and the container's setters for them
// (container.h).  The handler's background pictures and borders, which
// need the parse's context, are in window/handler_block_styles.cpp.
#include "veskhtml/layout/block_style.h"

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/shared.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"

// Lengths in block attributes are read at 72 pixels per inch.
static const double kStylePixelsPerInch = 72.0;

// ALIGN is read first and TEXT_ALIGN only when ALIGN is absent. A missing or empty value, or LEFT,
// gives left alignment. The comparisons match exact upper-case words, and any other value leaves
// m_alignHor as it was.
void VeskHtmlContainerCell::SetAlignHorFromTag(const VeskHtmlTag& tag) {
  wxString align;
  bool present = true;
  if (tag.HasParam("ALIGN"))
    align = tag.GetParam("ALIGN");
  else if (tag.HasParam("TEXT_ALIGN"))
    align = tag.GetParam("TEXT_ALIGN");
  else
    present = false;
  if (!present || align.empty() || align == "LEFT")
    m_alignHor = kAlignLeft;
  else if (align == "CENTER")
    m_alignHor = kAlignCenter;
  else if (align == "JUSTIFY")
    m_alignHor = kAlignJustify;
  else if (align == "RIGHT")
    m_alignHor = kAlignRight;
  // Like every setter in this file, this one sets m_lastLayoutWidth to -1 whether or not the value
  // changed.
  m_lastLayoutWidth = -1;
}

// VALIGN comes before VERTICAL_ALIGN. Unlike the horizontal case, any value other than CENTER or
// TOP, including a missing one, falls to bottom alignment.
void VeskHtmlContainerCell::SetAlignVerFromTag(const VeskHtmlTag& tag) {
  wxString align;
  if (tag.HasParam("VALIGN"))
    align = tag.GetParam("VALIGN");
  else if (tag.HasParam("VERTICAL_ALIGN"))
    align = tag.GetParam("VERTICAL_ALIGN");
  if (align == "CENTER")
    m_alignVer = kAlignCenter;
  else if (align == "TOP")
    m_alignVer = kAlignTop;
  else
    m_alignVer = kAlignBottom;
  m_lastLayoutWidth = -1;
}

void VeskHtmlContainerCell::SetDirectionFromTag(const VeskHtmlTag& tag) {
  // Only the exact value "RTL" gives direction 1. A missing or different value gives 0.
  m_direction = tag.GetParam("DIRECTION") == "RTL" ? 1 : 0;
  m_lastLayoutWidth = -1;
}

// Without a WIDTH attribute nothing changes, not even m_lastLayoutWidth. When WIDTH is present but
// unreadable, the old width is kept and m_lastLayoutWidth is still reset.
void VeskHtmlContainerCell::SetWidthFromTag(const VeskHtmlTag& tag, double pixel_scale) {
  if (!tag.HasParam("WIDTH")) return;
  int32_t value;
  bool percent = false;
  if (tag.GetParamAsLength("WIDTH", &value, &percent)) {
    if (percent) {
      // A percentage is stored as the number itself and is not scaled: WIDTH=50% is stored as 50
      // in percent units.
      m_widthValue = VeskClampLength(int64_t(value));
      m_widthUnits = kUnitsPercent;
    } else {
      // Pixel widths are scaled before clamping: WIDTH=100 with pixel_scale 1.5 gives 150 pixels.
      m_widthValue = VeskClampLength(value * pixel_scale);
      m_widthUnits = kUnitsPixels;
    }
  }
  m_lastLayoutWidth = -1;
}

void VeskHtmlContainerCell::SetHeightFromTag(const VeskHtmlTag& tag, double pixel_scale) {
  if (!tag.HasParam("HEIGHT")) return;
  int32_t value;
  // HEIGHT is read as a plain integer with no percentage form. When it does not read,
  // m_fixedHeight keeps its old value.
  if (tag.GetParamAsInt("HEIGHT", &value))
    m_fixedHeight = VeskClampLength(value * pixel_scale);
  m_lastLayoutWidth = -1;
}

namespace {

// A length attribute in pixels; 0 when it does not read.
int LengthOrZero(const VeskHtmlTag& tag, const char* name) {
  int32_t value = 0;
  // A failed read yields 0 rather than the caller's default, so an unreadable MARGIN_TOP replaces
  // a paragraph's default top margin with 0.
  if (!tag.GetParamAsPixels(name, &value, kStylePixelsPerInch)) return 0;
  return value;
}

void AppendPiece(wxString& style_text, const char* property, int value) {
  // Each piece is appended in the form "margin-top : 5px;" with no separator before it.
  style_text += wxString::Format("%s : %dpx;", property, value);
}

// Reads either the shorthand or the four sides; sides[] is top, right,
// bottom, left and holds the defaults on entry.
void ReadSides(const VeskHtmlTag& tag, const char* shorthand, const char* shorthand_property,
               const char* const side_names[4], const char* const properties[4],
               wxString& style_text, int sides[4]) {
  // The shorthand wins outright: the per-side attributes are not read at all, and every side takes
  // the shorthand's value, 0 if it is unreadable.
  if (tag.HasParam(shorthand)) {
    int value = LengthOrZero(tag, shorthand);
    for (int k = 0; k < 4; ++k) sides[k] = value;
    AppendPiece(style_text, shorthand_property, value);
    return;
  }
  // A side with no attribute keeps the default it came in with and adds nothing to style_text.
  for (int k = 0; k < 4; ++k) {
    if (tag.HasParam(side_names[k])) {
      sides[k] = LengthOrZero(tag, side_names[k]);
      AppendPiece(style_text, properties[k], sides[k]);
    }
  }
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  // The names are matched exactly, so the case must agree.
  for (const char* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

}  // namespace

void VeskHtmlContainerCell::SetIndentsFromTag(const std::string& element_name,
                                              const VeskHtmlTag& tag, wxString& style_text,
                                              int default_paragraph_margin) {
  static const char* const kMarginNames[4] = {"MARGIN_TOP", "MARGIN_RIGHT", "MARGIN_BOTTOM",
                                              "MARGIN_LEFT"};
  static const char* const kMarginProperties[4] = {"margin-top", "margin-right",
                                                   "margin-bottom", "margin-left"};
  static const char* const kPaddingNames[4] = {"PADDING_TOP", "PADDING_RIGHT",
                                               "PADDING_BOTTOM", "PADDING_LEFT"};
  static const char* const kPaddingProperties[4] = {"padding-top", "padding-right",
                                                    "padding-bottom", "padding-left"};

  int margin[4] = {0, 0, 0, 0};
  // The top margin defaults to default_paragraph_margin for p, center, pre and h1 to h3, and h1 to
  // h3 also get a bottom margin of 12. Other elements start at zero.
  if (IsOneOf(element_name, {"p", "center", "pre", "h1", "h2", "h3"}))
    margin[0] = default_paragraph_margin;
  if (IsOneOf(element_name, {"h1", "h2", "h3"})) margin[2] = 12;
  // A MARGIN shorthand also replaces these defaults, so <h1 MARGIN=0> ends with no margin on any
  // side.
  ReadSides(tag, "MARGIN", "margin", kMarginNames, kMarginProperties, style_text, margin);
  int padding[4] = {0, 0, 0, 0};
  ReadSides(tag, "PADDING", "padding", kPaddingNames, kPaddingProperties, style_text, padding);

  // Each indent is padding plus margin, summed in 64 bits so the sum cannot overflow int before
  // clamping. For example, padding 4 and margin 10 give an indent of 14.
  m_indentTop = VeskClampLength(int64_t(padding[0]) + margin[0]);
  m_indentRight = VeskClampLength(int64_t(padding[1]) + margin[1]);
  m_indentBottom = VeskClampLength(int64_t(padding[2]) + margin[2]);
  m_indentLeft = VeskClampLength(int64_t(padding[3]) + margin[3]);
  m_lastLayoutWidth = -1;

  // Unlike the margins, the text indent has no default: without TEXT_INDENT it goes back to 0.
  if (tag.HasParam("TEXT_INDENT")) {
    m_textIndent = LengthOrZero(tag, "TEXT_INDENT");
    AppendPiece(style_text, "text-indent", m_textIndent);
  } else {
    m_textIndent = 0;
  }
}

void VeskHtmlContainerCell::SetBackgroundColour(const wxColour& colour) {
  // An invalid colour turns the background off and stores wxNullColour rather than the invalid
  // value.
  if (!colour.IsOk()) {
    m_hasBackground = false;
    m_backgroundColour = wxNullColour;
  } else {
    m_hasBackground = true;
    m_backgroundColour = colour;
  }
  m_lastLayoutWidth = -1;
}

void VeskHtmlContainerCell::SetBorder(int side, int style, int width, const wxColour& colour,
                                      const wxColour& colour2) {
  wxColour second = colour2;
  // A solid border always uses the first colour as its second. Only the solid and outset styles
  // set m_hasBorder, and they set it before the side is checked.
  if (style == kBorderSolid) {
    second = colour;
    m_hasBorder = true;
  } else if (style == kBorderOutset) {
    // An outset border with no valid second colour gets one derived from the first, each channel
    // raised by a third. For example, 96 becomes 128 and 150 becomes 200. Channels of 192 or more
    // go to 255, so 191 becomes 254 and 192 becomes 255.
    if (!second.IsOk() && colour.IsOk()) {
      auto lighter = [](unsigned char channel) {
        return static_cast<unsigned char>(channel >= 192 ? 255 : channel * 4 / 3);
      };
      second.Set(lighter(colour.Red()), lighter(colour.Green()), lighter(colour.Blue()), 255);
    }
    m_hasBorder = true;
  }
  // An out-of-range side stores nothing, although m_hasBorder may already have been set above.
  if (side < 0 || side > 3) return;
  m_borderStyle[side] = style;
  m_borderWidth[side] = VeskClampLength(int64_t(width));
  m_borderColour[side] = colour;
  m_borderColour2[side] = second;
  m_lastLayoutWidth = -1;
}

void VeskHtmlContainerCell::SetAlignHor(int align) {
  m_alignHor = align;
  m_lastLayoutWidth = -1;
}
void VeskHtmlContainerCell::SetAlignVer(int align) {
  m_alignVer = align;
  m_lastLayoutWidth = -1;
}
void VeskHtmlContainerCell::SetDirection(int direction) {
  m_direction = direction;
  m_lastLayoutWidth = -1;
}

// The plain setters store their values unclamped, unlike the tag readers above.
void VeskHtmlContainerCell::SetWidthFloat(int value, int units) {
  m_widthValue = value;
  m_widthUnits = units;
  m_lastLayoutWidth = -1;
}

void VeskHtmlContainerCell::SetFixedHeight(int height) {
  m_fixedHeight = height;
  m_lastLayoutWidth = -1;
}

void VeskHtmlContainerCell::SetMinHeight(int height, int align) {
  m_minHeight = height;
  m_minHeightAlign = align;
  m_lastLayoutWidth = -1;
}

void VeskHtmlContainerCell::SetIndents(int left, int right, int top, int bottom) {
  m_indentLeft = left;
  m_indentRight = right;
  m_indentTop = top;
  m_indentBottom = bottom;
  m_lastLayoutWidth = -1;
}

void VeskHtmlContainerCell::SetTextIndent(int indent) {
  m_textIndent = indent;
  m_lastLayoutWidth = -1;
}
void VeskHtmlContainerCell::SetWhiteSpace(int mode) {
  m_whiteSpace = mode;
  m_lastLayoutWidth = -1;
}

void VeskHtmlContainerCell::SetBackgroundImage(const wxBitmap& bitmap, int repeat) {
  m_backgroundImage = bitmap;
  m_backgroundRepeat = repeat;
  m_lastLayoutWidth = -1;
}

wxColour VeskHtmlContainerCell::GetBackgroundColour() const {
  // Without a background this returns wxNullColour, whatever m_backgroundColour holds.
  return m_hasBackground ? m_backgroundColour : wxNullColour;
}

// ---------------------------------------------------------------------------
// Borders and background pictures from the raw attributes

bool ParseBorderValue(const std::string& attribute_name, const VeskAttributeMap& attributes,
                      int* style, int* width, wxColour* colour, wxColour* colour2) {
  *style = kBorderNone;
  *width = 0;
  *colour = *wxBLACK;
  *colour2 = *wxBLACK;
  // The outputs are set to their defaults (no style, width 0, black) before the lookup, so a
  // missing attribute returns false with those values.
  auto found = attributes.find(attribute_name);
  if (found == attributes.end()) return false;
  const std::string& value = found->second;
  bool any_token = false;
  size_t at = 0;
  // Tokens are split on spaces, and runs of spaces are skipped. A later token overrides an earlier
  // one of the same kind.
  while (at < value.size()) {
    if (value[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = value.find(' ', at);
    if (end == std::string::npos) end = value.size();
    std::string token = value.substr(at, end - at);
    at = end;
    any_token = true;

    auto ends_with = [&token](const char* unit) {
      // The token must be longer than its suffix, so "px" on its own is not a width and is tried
      // as a colour.
      return token.size() > 2 && token.compare(token.size() - 2, 2, unit) == 0;
    };
    // A width given in px does not choose a style: "3px" alone leaves the style at none.
    if (ends_with("px")) {
      *width = VeskClampLength(int64_t(StringToInt(token.substr(0, token.size() - 2))));
      continue;
    }
    // Inches are converted at 72 pixels per inch, so "0.5in" gives 36. When the decimal does not
    // read, the token continues below with its suffix already removed.
    if (ends_with("in")) {
      token.resize(token.size() - 2);
      double inches;
      if (VeskReadCDecimal(VeskFromUTF8(token), &inches)) {
        *width = VeskClampLength(inches * kStylePixelsPerInch);
        continue;
      }
    }
    if (IsAllDigits(token)) {
      *width = VeskClampLength(int64_t(StringToInt(token)));
      // A bare non-zero number with no style yet implies a solid border. "2 outset" ends outset
      // because the later token overrides, and "0" alone keeps the style at none.
      if (*width != 0 && *style == kBorderNone) *style = kBorderSolid;
    } else if (token == "solid") {
      *style = kBorderSolid;
    } else if (token == "outset") {
      *style = kBorderOutset;
    } else {
      // A token that reads as no colour is ignored without error.
      wxColour parsed;
      if (GetStringAsColour(VeskFromUTF8(token), &parsed)) {
        *colour = parsed;
        *colour2 = parsed;
      }
    }
  }
  // The result is true for any non-space token, even if none was recognised.
  return any_token;
}

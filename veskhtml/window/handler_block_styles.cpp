// The HTML handler's block styles that need the raw attributes and the
// parse's context (html_handler.h): borders, read by ParseBorderValue
// (block_style.h), and background pictures, opened as every picture of the
// page is (handler_images.cpp).
#include "veskhtml/window/html_handler.h"

#include "veskhtml/layout/block_style.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/picture.h"
#include "veskhtml/layout/shared.h"
#include "veskhtml/reader/minidom.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/utf8.h"

// Sides go in the order top, right, bottom, left as indices 0 to 3. A side that ParseBorderValue
// rejects keeps its current border.
void VeskQDHTMLHandler::ApplyBorders(const std::string&, const VeskAttributeMap& attributes,
                                     const VeskHtmlTag&, wxString&,
                                     VeskHtmlContainerCell* container) {
  static const char* const kSides[4] = {"border_top", "border_right", "border_bottom",
                                        "border_left"};
  for (int side = 0; side < 4; ++side) {
    int style, width;
    wxColour colour, colour2;
    if (!ParseBorderValue(kSides[side], attributes, &style, &width, &colour, &colour2))
      continue;
    // A second colour equal to the first is dropped, so the container gets a single colour.
    if (colour2 == colour) colour2 = wxNullColour;
    container->SetBorder(side, style, width, colour, colour2);
  }
}

void VeskQDHTMLHandler::ApplyBackgroundImage(const std::string&,
                                             const VeskAttributeMap& attributes,
                                             const VeskHtmlTag& tag, wxString& style_text,
                                             VeskHtmlContainerCell* container) {
  if (!tag.HasParam("BACKGROUND_IMAGE")) return;
  // Without BACKGROUND_REPEAT the picture repeats both ways and repeat_text stays empty. An
  // unknown value also repeats both ways but writes "repeat".
  int repeat = kRepeatBoth;
  wxString repeat_text;
  if (tag.HasParam("BACKGROUND_REPEAT")) {
    const wxString value = tag.GetParam("BACKGROUND_REPEAT");
    if (value == "REPEAT-X") {
      repeat = kRepeatX;
      repeat_text = "repeat-x";
    } else if (value == "REPEAT-Y") {
      repeat = kRepeatY;
      repeat_text = "repeat-y";
    } else if (value == "NO-REPEAT") {
      repeat = kRepeatNone;
      repeat_text = "no-repeat";
    } else {
      repeat_text = "repeat";
    }
  }
  const wxString location = VeskFromUTF8(getAttribute(attributes, "background_image"));
  const PictureEntry& entry = PictureAt(location, 1.0);
  // A picture that failed to open sets nothing and adds no style text.
  if (!entry.opened) return;
  // The bitmap is set only when both a picture and a window exist, but the style text is added
  // whenever the picture opened.
  if (entry.picture && m_structure->GetWindow())
    container->SetBackgroundImage(entry.picture->GetBitmap(), repeat);
  style_text +=
      " background_image=\"" + location + "\"; background_repeat = " + repeat_text + ";";
}

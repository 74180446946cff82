// The colour readers of VeskHtmlTag (tag.h): the sixteen HTML colour names,
// then the toolkit's own reading of colour texts.
#include "veskhtml/reader/tag.h"

#include <wx/colour.h>
#include <wx/debug.h>

namespace {

struct NamedColour {
  const char* name;
  unsigned char red, green, blue;
};

const NamedColour kNamedColours[] = {
    {"black", 0, 0, 0},       {"silver", 192, 192, 192}, {"gray", 128, 128, 128},
    {"white", 255, 255, 255}, {"maroon", 128, 0, 0},     {"red", 255, 0, 0},
    {"purple", 128, 0, 128},  {"fuchsia", 255, 0, 255},  {"green", 0, 128, 0},
    {"lime", 0, 255, 0},      {"olive", 128, 128, 0},    {"yellow", 255, 255, 0},
    {"navy", 0, 0, 128},      {"blue", 0, 0, 255},       {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255}};

}  // namespace

bool GetStringAsColour(const wxString& text, wxColour* colour) {
  wxCHECK_MSG(colour, false, "invalid colour argument");
  // Names are tried only for texts longer than one character that do not start with '#', and case
  // is ignored, so "Navy" sets 0,0,128 at full alpha; a hash text or an unknown name goes to
  // wxColour's own parser.
  if (text.length() > 1 && !text.StartsWith("#")) {
    for (const NamedColour& named : kNamedColours) {
      if (text.IsSameAs(named.name, false)) {
        colour->Set(named.red, named.green, named.blue, 255);
        return true;
      }
    }
  }
  // Parsing into a local copy leaves *colour untouched when the text is not a colour and false is
  // returned.
  wxColour parsed;
  if (!parsed.Set(text)) return false;
  *colour = parsed;
  return true;
}

bool VeskHtmlTag::GetParamAsColour(const VeskParamName& name, wxColour* colour) const {
  wxCHECK_MSG(colour, false, "invalid colour argument");
  // The parameter's text is read by the same rules as GetStringAsColour.
  return GetStringAsColour(GetParam(name), colour);
}

// Block styles that the HTML handler reads from a block element's
// attributes and sets on its container.
//
// The container's own setters (SetAlignHorFromTag ... SetIndentsFromTag,
// container.h) read attributes through a VeskHtmlTag.  The handler's
// ApplyBackgroundImage and ApplyBorders (html_handler.h) also need the raw
// attribute map and the parse's context: they read the border attributes
// and the background picture's location under their exact lower-case
// names; pictures open only at locations that VeskIsAllowedImageLocation
// accepts (location.h).  Border values are read here.
//
// The style text is a CSS-like record of what was set; the handler keeps it
// as the "style" attribute of the element's start-tag record.
#ifndef VESKHTML_BLOCK_STYLE_H
#define VESKHTML_BLOCK_STYLE_H

#include <string>

#include <wx/colour.h>
#include <wx/string.h>

#include "veskhtml/reader/minidom.h"

// One border attribute: a width ("2", "1px", "0.5in"), a style ("solid",
// "outset") and a colour, separated by spaces.  False when the attribute is
// absent; true when it held at least one token.
bool ParseBorderValue(const std::string& attribute_name, const VeskAttributeMap& attributes,
                      int* style, int* width, wxColour* colour, wxColour* colour2);

#endif

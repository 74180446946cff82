// Block styles that the HTML handler reads from a block element's
// attributes and sets on its container.
//
// The container's own setters (SetAlignHorFromTag ... SetIndentsFromTag,
// container.h) read attributes through a VeskHtmlTag.  The two operations
// here also need the raw attribute map and the parse's context: they read
// the border attributes and the background picture's location under their
// exact lower-case names.  ApplyBackgroundImage opens only locations that
// VeskIsAllowedImageLocation accepts (location.h).
//
// The style text is a CSS-like record of what was set; the handler keeps it
// as the "style" attribute of the element's start-tag record.
#ifndef VESKHTML_BLOCK_STYLE_H
#define VESKHTML_BLOCK_STYLE_H

#include <string>

#include <wx/colour.h>
#include <wx/string.h>

#include "veskhtml/minidom.h"

class VeskHtmlContainerCell;
class VeskHtmlParsingStructure;
class VeskHtmlTag;

// Reads the BACKGROUND_IMAGE and BACKGROUND_REPEAT attributes; loads the
// picture through the structure's file system and, when the structure
// belongs to a window, gives it to the container.  Appends the style text
// whenever the location opened.  A tag that has BACKGROUND_IMAGE in another
// case than "background_image" throws VeskQDException (getAttribute).
void ApplyBackgroundImage(VeskHtmlParsingStructure& structure,
                          const std::string& elementName,
                          const VeskAttributeMap& attributes,
                          const VeskHtmlTag& tag, wxString& styleText,
                          VeskHtmlContainerCell* container);

// Reads "border_top", "border_right", "border_bottom" and "border_left"
// from the raw map and sets the container's borders.  The style text is
// not changed.
void ApplyBorders(VeskHtmlParsingStructure& structure,
                  const std::string& elementName,
                  const VeskAttributeMap& attributes, const VeskHtmlTag& tag,
                  wxString& styleText, VeskHtmlContainerCell* container);

// One border attribute: a width ("2", "1px", "0.5in"), a style ("solid",
// "outset") and a colour, separated by spaces.  False when the attribute is
// absent; true when it held at least one token.
bool ParseBorderValue(const std::string& attributeName,
                      const VeskAttributeMap& attributes, int* style,
                      int* width, wxColour* colour, wxColour* colour2);

#endif

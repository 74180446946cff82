// How a run of page text becomes words and lines in each white-space mode.
//
// The HTML handler collects the text between two tags and hands it here
// with the mode of the innermost block element.  The answer is the list of
// pieces the handler turns into cells: words and single spaces in the modes
// that collapse white space, whole lines in the modes that keep line ends.
// A pure function: no fonts, no cells.
//
// White space is tab, line feed, carriage return and space; the no-break
// space U+00A0 is not white space.  In a piece every no-break space is
// already a plain space again: PRE and PRE-WRAP carry their spaces through
// the rules as no-break spaces, and a no-break space in the page keeps two
// words one piece.
//
// wxBase only.
#ifndef VESKHTML_WHITE_SPACE_H
#define VESKHTML_WHITE_SPACE_H

#include <vector>

#include <wx/string.h>

enum eWhiteSpaceMode {
  kWhiteSpaceNormal = 0,   // collapsed, words may wrap
  kWhiteSpaceNoWrap = 1,   // collapsed; the container never breaks lines
  kWhiteSpacePreLine = 2,  // line ends kept, spaces collapsed, lines trimmed
  kWhiteSpacePre = 3,      // line ends and spaces kept
  kWhiteSpacePreWrap = 4   // line ends and spaces kept
};

// One word (or one space, or one line) and whether a line break follows it.
struct VeskTextPiece {
  wxString text;
  bool lineBreakAfter;
};

// The pieces of one run of text.  In NORMAL and NOWRAP, leading white space
// is dropped when skip_leading_space is set, and the rest is cut into
// maximal runs of white space and of other characters.  In the other modes
// every line of the text is one piece (empty lines included), each but the
// last followed by a line break.
std::vector<VeskTextPiece> VeskSplitText(int mode, const wxString& text,
                                         bool skip_leading_space);

// The rules applied before the text is cut, in the order the modes name
// them; exposed for their own tests.
wxString VeskApplyWhiteSpaceRules(int mode, const wxString& text);

#endif

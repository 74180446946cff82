// Pages to cell trees for the widget's tests: a parse with or without a
// window, and a compact text form of a tree to compare with.
//
// The text form writes a container as "{...}" and its children separated
// by spaces: a word as 'text' (with "@href" when linked, "^n" or "_n" for
// a superscript or subscript offset n), a line break as "br", an anchor as
// "#name", a rule as "hr", a page break as "pagebreak", a negative space as
// "neg-N", a picture as "imgWxH", a bullet as "bullet", a form control's
// cell as "panel", a tag cell as its tag text.  With kDumpStyle, font cells show as
// "f" and the point size with "b", "i", "u" for bold, italic, underlined,
// and colour cells as "fg" or "bg" and the colour ("fg000000", "bgnull").
// Needs a display (gui.cmake).
#ifndef TESTS_SUPPORT_VESK_PAGE_H
#define TESTS_SUPPORT_VESK_PAGE_H

#include <memory>
#include <string>
#include <vector>

#include <wx/filesys.h>
#include <wx/font.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/layout/list.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/layout/shared.h"
#include "veskhtml/window/form_panels.h"
#include "veskhtml/window/measuring_dc.h"
#include "veskhtml/window/parsing_structure.h"

// The XHTML page around a body's content.
inline std::string Page(const std::string& body_content,
                        const std::string& body_attributes = "") {
  return "<?xml version='1.0' encoding='utf-8'?><html><body" +
         (body_attributes.empty() ? "" : " " + body_attributes) + ">" + body_content +
         "</body></html>";
}

struct ParsedPage {
  bool ok = false;
  std::string error;
  std::unique_ptr<VeskHtmlContainerCell> root;
  wxColour pageBackground;
};

// Parses with a measuring context of its own and the given window (null
// for none); pictures open through `fs` when given, as on a display of
// that pixel scale.
inline ParsedPage ParsePage(const std::string& page, int magnification = 100,
                            VeskHtmlWindow* window = nullptr, wxFileSystem* fs = nullptr,
                            double pixel_scale = 1.0) {
  VeskMeasuringDC dc;
  VeskHtmlParsingStructure structure;
  structure.SetDC(&dc, pixel_scale);
  structure.SetWindow(window);
  structure.SetFS(fs);
  ParsedPage parsed;
  parsed.ok = structure.Parse(wxString::FromUTF8(page), magnification, parsed.error);
  parsed.root.reset(static_cast<VeskHtmlContainerCell*>(structure.TakeRootCell()));
  parsed.pageBackground = structure.GetPageBackgroundColour();
  return parsed;
}

// Draws the cell (and what it holds) at (x, y) for the band [band_top,
// band_bottom] in the default rendering style, without a selection.
inline void DrawCell(VeskHtmlCell& cell, wxDC& dc, int x, int y, int band_top, int band_bottom,
                     bool underline = false) {
  VeskDefaultHtmlRenderingStyle style;
  VeskHtmlPaintInfo info;
  info.style = &style;
  info.underline = underline;
  cell.Draw(dc, x, y, band_top, band_bottom, info);
}

enum { kDumpWords = 0, kDumpStyle = 1 };

inline std::string ColourCode(const wxColour& colour) {
  if (!colour.IsOk()) return "null";
  char text[8];
  snprintf(text, sizeof text, "%02x%02x%02x", colour.Red(), colour.Green(), colour.Blue());
  return text;
}

inline std::string DumpCells(const VeskHtmlCell* cell, int flags = kDumpWords);

inline std::string DumpCell(const VeskHtmlCell* cell, int flags) {
  if (!cell->IsTerminal()) return "{" + DumpCells(cell->GetFirstChild(), flags) + "}";
  if (auto* space = dynamic_cast<const VeskHtmlNegativeSpaceCell*>(cell))
    return "neg" + std::to_string(space->GetWidth());
  if (auto* word = dynamic_cast<const VeskHtmlWordCell*>(cell)) {
    std::string text = "'" + std::string(word->GetText().utf8_str()) + "'";
    if (word->GetLink()) text += "@" + std::string(word->GetLink()->GetHref().utf8_str());
    if (word->GetScriptMode() == kScriptSup)
      text += "^" + std::to_string(word->GetScriptBaseline());
    else if (word->GetScriptMode() == kScriptSub)
      text += "_" + std::to_string(word->GetScriptBaseline());
    return text;
  }
  if (auto* font = dynamic_cast<const VeskHtmlFontCell*>(cell)) {
    if (!(flags & kDumpStyle)) return "";
    std::string text = "f" + std::to_string(font->GetFont().GetPointSize());
    if (font->GetFont().GetWeight() >= wxFONTWEIGHT_BOLD) text += "b";
    if (font->GetFont().GetStyle() == wxFONTSTYLE_ITALIC) text += "i";
    if (font->IsUnderlined()) text += "u";
    return text;
  }
  if (auto* colour = dynamic_cast<const VeskHtmlColourCell*>(cell)) {
    if (!(flags & kDumpStyle)) return "";
    return std::string(colour->GetFlags() == kColourForeground ? "fg" : "bg") +
           ColourCode(colour->GetColour());
  }
  if (dynamic_cast<const VeskHtmlLineBreakCell*>(cell)) return "br";
  if (auto* anchor = dynamic_cast<const VeskHtmlAnchorCell*>(cell))
    return "#" + std::string(anchor->GetAnchorName().utf8_str());
  if (auto* image = dynamic_cast<const VeskHtmlImageCell*>(cell))
    return "img" + std::to_string(image->GetWidth()) + "x" +
           std::to_string(image->GetHeight());
  if (dynamic_cast<const VeskHtmlListmarkCell*>(cell)) return "bullet";
  if (dynamic_cast<const VeskHtmlWidgetCell*>(cell)) return "panel";
  if (dynamic_cast<const VeskHtmlLineCell*>(cell)) return "hr";
  if (dynamic_cast<const VeskHtmlPagebreakCell*>(cell)) return "pagebreak";
  if (dynamic_cast<const VeskHtmlTagCell*>(cell))
    return std::string(cell->GetText().utf8_str());
  return "?";
}

inline std::string DumpCells(const VeskHtmlCell* first, int flags) {
  std::string text;
  for (const VeskHtmlCell* cell = first; cell; cell = cell->GetNext()) {
    const std::string one = DumpCell(cell, flags);
    if (one.empty()) continue;
    if (!text.empty()) text += " ";
    text += one;
  }
  return text;
}

// Every cell of class T in the tree below `cell` (itself included), in
// document order.
template <class T>
void CollectCells(const VeskHtmlCell* cell, std::vector<T*>& found) {
  if (auto* match = dynamic_cast<const T*>(cell)) found.push_back(const_cast<T*>(match));
  for (const VeskHtmlCell* child = cell->GetFirstChild(); child; child = child->GetNext())
    CollectCells(child, found);
}

template <class T>
std::vector<T*> CellsOf(const VeskHtmlCell* cell) {
  std::vector<T*> found;
  if (cell) CollectCells(cell, found);
  return found;
}

// The tree below the root: the root's own braces are left out.
inline std::string Dump(const VeskHtmlContainerCell* root, int flags = kDumpWords) {
  return root ? DumpCells(root->GetFirstChild(), flags) : "(no tree)";
}

// The cells of the body's container: the root's, the start-up container's
// and the body's braces and the start-up cells left out.
inline std::string DumpBody(const ParsedPage& parsed, int flags = kDumpWords) {
  const std::string tree = Dump(parsed.root.get(), flags);
  const size_t open = tree.find('{', 1);
  if (!parsed.root || open == std::string::npos || tree.size() < open + 3)
    return "(unexpected tree) " + tree;
  return tree.substr(open + 1, tree.size() - open - 3);
}

#endif

// VeskQDHTMLHandler: turns the parser's events for one page into the cell
// tree the window shows.
//
// One handler serves one parse (VeskHtmlParsingStructure::Parse).  It
// builds a root container with nested containers for the block elements
// and inline cells for text, font and colour changes, rules, breaks and
// anchors; it sets the page background and the window's border width from
// body.  The tree is the handler's until endDocument hands the root to the
// parsing structure; a parse that stops early (any exception) leaves the
// tree to the handler, which deletes it.
//
// The handler tracks the elements it has open.  An end tag closes its own
// element, after closing whatever was opened inside it and is still open;
// an end tag whose element is not open changes nothing (an a end tag then
// fails, as it always has).  So no end tag climbs past the root or pops the
// base entry of a stack, and a well-formed page gets exactly one close per
// open.  Containers nest at most kMaxContainerDepth deep.
//
// Text: the runs between two tags are cut into words by the white-space
// mode of the innermost block (white_space.h); small capitals, links and
// script positions are applied to the words as they are made.  Fonts: one
// font object and one measurement of a space per distinct font key.
//
// Tables and lists: a table gets a wrapping container (none when it is
// inline), its rows and cells go to a VeskHtmlTableCell (table.h), each
// cell's text into a content container inside a middle and a cell
// container; white space between the cells is dropped.  A list gets a
// wrapping container and a VeskHtmlListCell (list.h) whose items are a mark
// (bullet or "%i. " number) beside a content container; the counter of an
// enclosing list comes back at the list's end.  Pictures open through the
// structure's file system at locations the location check allows, first
// under their "@2x" name on a display of pixel scale 2 or more.
//
// Forms: the handler numbers the forms of a page from 1, records their
// controls (forms.h) and realises each control with a panel in the
// structure's window (form_panels.h), within the page's budget of panels
// and choices (forms.h); past it, a button or text field gets a stand-in
// drawn by the widget.  A parse without a window that meets a control to
// realise fails.  Controls before the first form make nothing.
//
// GUI thread only: the handler measures with the structure's device context.
#ifndef VESKHTML_HTML_HANDLER_H
#define VESKHTML_HTML_HANDLER_H

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/hashmap.h>
#include <wx/string.h>

#include "veskhtml/layout/shared.h"
#include "veskhtml/layout/text_attributes.h"
#include "veskhtml/reader/minidom.h"
#include "veskhtml/window/parsing_structure.h"

class VeskHtmlCell;
class VeskHtmlContainerCell;
class VeskHtmlFontCell;
class VeskHtmlForm;
class VeskHtmlFormControl;
class VeskHtmlListCell;
class VeskHtmlPicture;
class VeskHtmlTableCell;
class VeskHtmlTag;
class VeskHtmlWordCell;
class wxDC;
class wxFSFile;

class VeskQDHTMLHandler : public VeskQDDocHandler {
public:
  // The deepest nesting of containers a page may build.
  static constexpr int kMaxContainerDepth = 1000;

  // The structure must carry a device context; magnification in percent.
  VeskQDHTMLHandler(VeskHtmlParsingStructure* structure, int magnification);
  ~VeskQDHTMLHandler() override;
  VeskQDHTMLHandler(const VeskQDHTMLHandler&) = delete;
  VeskQDHTMLHandler& operator=(const VeskQDHTMLHandler&) = delete;

  void startElement(const std::string& name, const VeskAttributeMap& attributes) override;
  void endElement(const std::string& name) override;
  void startDocument() override;
  void endDocument() override;
  void characters(const std::string& text) override;
  void comment(const std::string& text) override;
  // The font of the top text attributes, selected into the measuring
  // context (with its space metrics) when its key changed.
  virtual wxFont CreateCurrentFont();

  // Containers.  OpenContainer appends a new container to the current one
  // and makes it current; it throws VeskQDException when that would nest
  // containers deeper than kMaxContainerDepth.
  VeskHtmlContainerCell* OpenContainer();
  VeskHtmlContainerCell* SetContainer(VeskHtmlContainerCell* container);
  VeskHtmlContainerCell* GetContainer() const { return m_container; }
  // Appends a cell holding the record (owned by the cell from then on).
  void AddTagCell(VeskMiniDOMTag* tag);
  int WhiteSpaceFromTag(const VeskHtmlTag& tag) const;

  // Block styles that need the raw attributes and the parse's context:
  // the background picture (style text appended whenever the location
  // opened) and the borders (style text unchanged).  A BACKGROUND_IMAGE in
  // the tag whose raw name is not "background_image" throws.
  void ApplyBackgroundImage(const std::string& element_name,
                            const VeskAttributeMap& attributes, const VeskHtmlTag& tag,
                            wxString& style_text, VeskHtmlContainerCell* container);
  void ApplyBorders(const std::string& element_name, const VeskAttributeMap& attributes,
                    const VeskHtmlTag& tag, wxString& style_text,
                    VeskHtmlContainerCell* container);

  // Text (the runs collected since the last tag, one run, one word).
  void FlushText();
  void AddText(const std::string& utf8);
  void AddWord(const wxString& word);
  // The current link and script position for a new word or picture.
  void ApplyLinkAndScript(VeskHtmlCell* cell);

  // Text attributes.
  void ResetTextAttributes();
  // Removes the top record (never the base one) and returns the new top.
  VeskHtmlTextAttributes PopTextAttributes();
  void PushToggledItalic();
  void PushSmallCapsSize();
  wxColour GetTextColour() const;
  int GetFontSize() const;
  bool GetUnderline() const;
  int GetScriptBaseline() const;
  // Point size: magnification * size percent * 13 / 10000, within 1..1000.
  wxFont GetFont(const VeskHtmlTextAttributes& attributes, bool use_cache,
                 const std::string& key);
  // Colour, size, face and weight of font, p, pre, h1-h3 and center.
  void HandleFontTag(const std::string& name, const VeskAttributeMap& attributes);
  void EndFontTag(const std::string& name);
  // The maximal runs of characters that are not delimiters; a text empty or
  // made only of delimiters is its own one piece.
  static std::vector<wxString> SplitString(const wxString& text, const wxString& delimiters);

  // Removes the innermost open link and returns it.
  VeskHtmlLinkInfo PopLink();

  int GetCharWidth() const { return m_charWidth; }
  int GetCharHeight() const { return m_charHeight; }

private:
  // An element whose end tag does something, with the container that was
  // current before its start tag; `acted` is false for an element that its
  // place made do nothing (a td outside a table, an li outside a list).
  struct OpenElement {
    std::string name;
    VeskHtmlContainerCell* container;
    bool acted;
  };
  // What an open table saved and where it stands.
  struct TableState {
    int blockAlign;  // restored at the table's end
    bool isInline;
    VeskHtmlContainerCell* wrapper;  // the table's parent
  };
  struct ListState {
    int counter;  // the enclosing list's, restored at the list's end
    VeskHtmlContainerCell* wrapper;
  };

  void CloseElement(const OpenElement& element);
  void StartBlock(const std::string& name, const VeskAttributeMap& attributes);
  void EndBlock(const std::string& name, VeskHtmlContainerCell* outer);
  void StartDiv(const std::string& name, const VeskAttributeMap& attributes);
  void StartRule(const std::string& name, const VeskAttributeMap& attributes);
  void StartPagebreak(const std::string& name, const VeskAttributeMap& attributes);
  void StartBody(const std::string& name, const VeskAttributeMap& attributes);
  void LoadPageBackground(const std::string& name, const VeskAttributeMap& attributes);
  void StartInline(const std::string& name, const VeskAttributeMap& attributes);
  void EndInline(const std::string& name);
  void StartScript(int mode);
  void StartNegativeSpace(const std::string& name, const VeskAttributeMap& attributes);
  void StartAnchor(const std::string& name, const VeskAttributeMap& attributes);
  void EndAnchor();
  // Tables and lists (handler_tables.cpp).
  void StartTable(const std::string& name, const VeskAttributeMap& attributes);
  void EndTable();
  void StartRow(const std::string& name, const VeskAttributeMap& attributes);
  void StartTableCell(const std::string& name, const VeskAttributeMap& attributes);
  void EndTableCell();
  void StartList(const std::string& name, const VeskAttributeMap& attributes);
  void EndList();
  void StartListItem(const std::string& name, const VeskAttributeMap& attributes);
  void EndListItem();
  void StartDefinition(const std::string& name);
  // Forms and their controls (handler_forms.cpp).
  void StartForm(const VeskAttributeMap& attributes);
  void StartInput(const VeskAttributeMap& attributes);
  VeskHtmlFormControl* StartChoices(const VeskAttributeMap& attributes, int kind,
                                    const char* size_name);
  void StartSelect(const VeskAttributeMap& attributes);
  void StartRadioBox(const VeskAttributeMap& attributes);
  void StartOption(const VeskAttributeMap& attributes);
  void EndControl();
  VeskHtmlForm* CurrentForm() const;
  // Whether the page's budget leaves the control a panel (and a radio box
  // or list with options some choice to show); buttons have a budget of
  // their own.
  bool CanShow(const VeskHtmlFormControl* control) const;
  // The choices the page's budget leaves to show.
  size_t OptionsLeft() const;
  // Appends the control's widget cell, when it makes one.
  VeskHtmlCell* RealizeControl(VeskHtmlFormControl* control);
  // Appends a stand-in for a button or text field past the budget.
  void StandIn(VeskHtmlFormControl* control);
  // Shows the options that radio boxes shown already were given later.
  void ShowGrownRadioBoxes();
  // Pictures (handler_images.cpp).
  void StartImage(const std::string& name, const VeskAttributeMap& attributes);
  // Throws when a container made in `parent` would nest too deeply.
  void CheckDepth(const VeskHtmlContainerCell* parent) const;
  void FlushSmallCaps(const std::string& text);
  void AppendFontCell();
  void AppendColourCell(const wxColour& colour, int flags);
  void PushTextAttributes(const VeskHtmlTextAttributes& attributes);
  // A font size in steps 7..32, absolute or (with a sign) relative to the
  // current size, as percent; false when the parameter does not read.
  static bool ReadSizeSteps(const VeskHtmlTag& tag, const wxString& parameter,
                            int current_percent, int* percent);
  const VeskHtmlTextAttributes& TopAttributes() const { return m_attrStack.back(); }
  // Opens a picture location that the location check allows through the
  // structure's file system; null when it is refused or does not open.
  std::unique_ptr<wxFSFile> OpenLocation(const wxString& location) const;
  // A location of the page, opened and decoded at that image scale the
  // first time the page names it.
  struct PictureEntry {
    bool opened = false;
    std::shared_ptr<VeskHtmlPicture> picture;  // null when it did not decode
  };
  const PictureEntry& PictureAt(const wxString& location, double image_scale);

  VeskHtmlParsingStructure* m_structure;
  int m_magnification;
  wxDC* m_dc;
  std::string m_pendingText;
  bool m_inBody;
  std::unique_ptr<VeskHtmlContainerCell> m_root;  // until endDocument
  VeskHtmlContainerCell* m_container;
  int m_blockAlign;
  std::vector<int> m_whiteSpaceStack;
  std::vector<VeskHtmlTextAttributes> m_attrStack;
  std::vector<bool> m_smallCaps;
  std::vector<VeskHtmlLinkInfo> m_links;
  std::vector<int> m_anchorKinds;  // 0 a link, 1 a named anchor
  bool m_useLink;
  std::vector<OpenElement> m_openElements;
  std::map<std::string, int> m_openCounts;  // open elements per name
  std::string m_elementName;                // the start tag being handled
  bool m_elementActed;                      // the start tag being handled did something
  std::vector<VeskHtmlTableCell*> m_tables;
  std::vector<TableState> m_tableStates;
  std::vector<wxString> m_tableAligns;  // ALIGN of each open table; one empty base entry
  wxString m_rowAlign;
  std::vector<VeskHtmlListCell*> m_lists;
  std::vector<ListState> m_listStates;
  int m_listCounter;          // the next item's number; 0 for bullets
  int m_formNumber;           // the last form opened; 0 before the first
  std::string m_controlName;  // the select or radiobox whose options follow
  int m_formPanels;           // the panels made for this page, buttons apart
  int m_formButtons;          // the buttons made for this page
  int m_shownOptions;         // the choices their radio boxes and lists show
  std::vector<VeskHtmlFormControl*> m_grownRadioBoxes;  // shown, then given more options
  int m_charWidth;
  int m_charHeight;
  std::map<std::string, wxFont> m_fontCache;
  struct Extent {
    int width;
    int height;
    int descent;
  };
  typedef std::unordered_map<wxString, Extent, wxStringHash, wxStringEqual> WordExtents;
  std::map<std::string, Extent> m_spaceMetrics;
  // The extents of the words measured so far, per font key: pages repeat
  // their words, and measuring text is most of the cost of a parse.
  std::unordered_map<std::string, WordExtents> m_wordExtents;
  WordExtents* m_fontWordExtents;  // those of the selected font
  std::string m_fontKey;
  int m_spaceWidth;
  int m_spaceHeight;
  int m_spaceDescent;
  bool m_skipLeadingSpace;
  VeskHtmlWordCell* m_lastWord;
  // The last empty block closed, and the font cell in force at its end
  // (its own or that of an empty block before it); see EndBlock.
  const VeskHtmlContainerCell* m_lastEmptyBlock;
  const VeskHtmlFontCell* m_lastEmptyBlockFont;
  // The records of tags without attributes, by name and kind.
  std::map<std::pair<std::string, int32_t>, std::shared_ptr<const VeskMiniDOMTag>>
      m_tagRecords;
  typedef std::pair<wxString, double> PictureKey;
  std::map<PictureKey, PictureEntry> m_pictures;  // this page's, by location and scale
};

#endif

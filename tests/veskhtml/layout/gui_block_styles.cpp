// Block styles from attributes: alignment, direction, width, height,
// margins and padding with their exact style texts, borders, and
// background pictures through the file system (with the location check).
#include <gtest/gtest.h>

#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_mem.h>

#include "gui_test.h"
#include "veskhtml/layout/block_style.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/window/html_handler.h"
#include "veskhtml/window/measuring_dc.h"
#include "veskhtml/window/window.h"

namespace {

// Every case builds its tag through this helper, always as a div, so only the attribute maps
// differ between cases.
VeskHtmlTag Tag(const VeskAttributeMap& attributes) { return VeskHtmlTag("div", attributes); }

TEST(BlockStyles, HorizontalAlignment) {
  const struct {
    VeskAttributeMap attributes;
    int align;
  } cases[] = {
      {{}, kAlignLeft},
      {{{"align", "center"}}, kAlignCenter},
      {{{"ALIGN", "Left"}}, kAlignLeft},
      {{{"align", "justify"}}, kAlignJustify},
      {{{"Align", "right"}}, kAlignRight},
      {{{"align", ""}}, kAlignLeft},
      {{{"align", "middle"}}, kAlignRight},  // unknown: unchanged
      {{{"align", "center"}, {"text_align", "right"}}, kAlignCenter},
      {{{"text_align", "center"}}, kAlignCenter},
  };
  // Each box starts at kAlignRight with a layout done at width 100, which makes both outcomes
  // visible. An unknown value such as middle leaves right in place, while an absent or empty align
  // falls back to left. Names and values match in any letter case, and align takes precedence over
  // text_align.
  for (const auto& c : cases) {
    VeskHtmlContainerCell box;
    box.SetAlignHor(kAlignRight);
    box.Layout(100);
    box.SetAlignHorFromTag(Tag(c.attributes));
    EXPECT_EQ(box.GetAlignHor(), c.align);
    // Applying the tag drops the cached layout width to -1 in every case, even for the empty
    // attribute map.
    EXPECT_EQ(box.GetLastLayoutWidth(), -1);
  }
}

TEST(BlockStyles, VerticalAlignmentAndDirection) {
  const struct {
    VeskAttributeMap attributes;
    int align;
  } vertical[] = {
      {{}, kAlignBottom},
      {{{"valign", "middle"}}, kAlignBottom},
      {{{"valign", "bottom"}}, kAlignBottom},
      {{{"Valign", "top"}}, kAlignTop},
      {{{"VALIGN", "center"}}, kAlignCenter},
      {{{"vertical_align", "top"}}, kAlignTop},
      {{{"valign", ""}}, kAlignBottom},
      {{{"valign", "center"}, {"vertical_align", "top"}}, kAlignCenter},
  };
  // Each box starts at kAlignTop, so every case that ends at kAlignBottom shows a value that was
  // replaced, not kept. An absent value, an empty one and the value middle all end there. valign
  // takes precedence over vertical_align and matches in any letter case.
  for (const auto& c : vertical) {
    VeskHtmlContainerCell box;
    box.SetAlignVer(kAlignTop);
    box.SetAlignVerFromTag(Tag(c.attributes));
    EXPECT_EQ(box.GetAlignVer(), c.align);
  }
  const struct {
    const char* value;
    int direction;
  } directions[] = {{"rtl", 1}, {"RTL", 1}, {"Rtl", 1}, {"ltr", 0}, {"rtl ", 0}, {"", 0}};
  // Each box starts at the opposite of the expected direction, so both outcomes are real changes.
  // rtl in any letter case gives 1; anything else gives 0, including rtl with a trailing space and
  // the empty string.
  for (const auto& d : directions) {
    VeskHtmlContainerCell box;
    box.SetDirection(1 - d.direction);
    box.SetDirectionFromTag(Tag({{"direction", d.value}}));
    EXPECT_EQ(box.GetDirection(), d.direction) << d.value;
  }
  // With no direction attribute at all, the box still goes from 1 back to 0.
  VeskHtmlContainerCell box;
  box.SetDirection(1);
  box.SetDirectionFromTag(Tag({}));
  EXPECT_EQ(box.GetDirection(), 0);
}

TEST(BlockStyles, WidthAndHeight) {
  const struct {
    const char* width;
    double scale;
    int value, units;
  } widths[] = {
      {"50%", 1, 50, kUnitsPercent},   {"300px", 1, 300, kUnitsPixels},
      {"300", 1, 300, kUnitsPixels},   {"12em", 1, 100, kUnitsPercent},
      {"300", 1.5, 450, kUnitsPixels}, {"50%", 2, 50, kUnitsPercent},
      {"-20", 1, -20, kUnitsPixels},   {"2000000px", 1, 100000, kUnitsPixels},
  };
  // A bare number counts as pixels and is multiplied by the scale, so 300 at 1.5 gives 450. A
  // percentage is not scaled: 50% at scale 2 stays 50. Negative values pass through, values are
  // capped at 100000, and 12em ends as 100 percent.
  for (const auto& w : widths) {
    VeskHtmlContainerCell box;
    box.SetWidthFromTag(Tag({{"width", w.width}}), w.scale);
    EXPECT_EQ(box.GetWidthValue(), w.value) << w.width;
    EXPECT_EQ(box.GetWidthUnits(), w.units) << w.width;
  }
  const struct {
    const char* height;
    int fixed;
  } heights[] = {{"40px", 40}, {"40", 40}, {"40%", -1},
                 {"x", -1},    {"-5", -5}, {"999999", 100000}};
  // Only pixel values become a fixed height. A percentage and unparsable text give -1, -5 stays
  // negative, and 999999 is capped at 100000, as widths are.
  for (const auto& h : heights) {
    VeskHtmlContainerCell box;
    box.SetHeightFromTag(Tag({{"height", h.height}}), 1);
    EXPECT_EQ(box.GetFixedHeight(), h.fixed) << h.height;
  }
  // Absent attributes change nothing, not even the layout cache.
  VeskHtmlContainerCell box;
  box.Layout(100);
  box.SetWidthFromTag(Tag({}), 1);
  box.SetHeightFromTag(Tag({}), 1);
  EXPECT_EQ(box.GetLastLayoutWidth(), 100);
  // A height that yields no fixed height, such as 40%, still drops the cached layout width.
  box.SetHeightFromTag(Tag({{"height", "40%"}}), 1);
  EXPECT_EQ(box.GetLastLayoutWidth(), -1);
}

TEST(BlockStyles, IndentsAndTheirStyleText) {
  const struct {
    const char* element;
    VeskAttributeMap attributes;
    int left, right, top, bottom, textIndent;
    const char* style;
  } cases[] = {
      {"p", {}, 0, 0, 14, 0, 0, ""},
      {"h2", {}, 0, 0, 14, 12, 0, ""},
      {"center", {}, 0, 0, 14, 0, 0, ""},
      {"td", {}, 0, 0, 0, 0, 0, ""},
      {"P", {}, 0, 0, 0, 0, 0, ""},  // element names compare as parsed
      {"div", {{"margin", "0.5in"}}, 36, 36, 36, 36, 0, "margin : 36px;"},
      {"div", {{"margin", "10%"}}, 0, 0, 0, 0, 0, "margin : 0px;"},
      {"div",
       {{"margin_left", "10"}, {"padding", "5"}},
       15,
       5,
       5,
       5,
       0,
       "margin-left : 10px;padding : 5px;"},
      {"p", {{"margin_bottom", "3px"}}, 0, 0, 14, 3, 0, "margin-bottom : 3px;"},
      {"h1",
       {{"margin", "2"}, {"margin_top", "9"}, {"text_indent", "x"}},
       2,
       2,
       2,
       2,
       0,
       "margin : 2px;text-indent : 0px;"},
      {"div", {{"margin_left", "-10"}}, -10, 0, 0, 0, 0, "margin-left : -10px;"},
      {"div", {{"text_indent", "2in"}}, 0, 0, 0, 0, 144, "text-indent : 144px;"},
      {"div",
       {{"padding_top", "1"},
        {"padding_right", "2"},
        {"padding_bottom", "3"},
        {"padding_left", "4"},
        {"margin_top", "5"},
        {"margin_right", "6"}},
       4,
       8,
       6,
       3,
       0,
       "margin-top : 5px;margin-right : 6px;padding-top : 1px;padding-right : 2px;"
       "padding-bottom : 3px;padding-left : 4px;"},
  };
  // Only p, h2 and center get a top of 14, which equals the value passed in; h2 also gets a bottom
  // of 12. td, div and upper-case P get none. Each side ends as margin plus padding, and inches
  // convert at 72 pixels, so 0.5in gives 36 and 2in gives 144. Percentages and unparsable values
  // become 0px, and the shorthand margin wins over margin_top.
  for (const auto& c : cases) {
    VeskHtmlContainerCell box;
    // The text indent starts at 9, so the cases show it reset to 0 unless text_indent gives a
    // value.
    box.SetTextIndent(9);
    box.Layout(100);
    wxString style = "before;";
    // The existing style text is kept and the properties are appended after it. The shorthand
    // margin comes first, then margin sides, then padding sides. A margin_top overridden by margin
    // is not written.
    box.SetIndentsFromTag(c.element, Tag(c.attributes), style, 14);
    const std::string what = std::string(c.element) + " " + c.style;
    EXPECT_EQ(box.GetIndentLeft(), c.left) << what;
    EXPECT_EQ(box.GetIndentRight(), c.right) << what;
    EXPECT_EQ(box.GetIndentTop(), c.top) << what;
    EXPECT_EQ(box.GetIndentBottom(), c.bottom) << what;
    EXPECT_EQ(box.GetTextIndent(), c.textIndent) << what;
    EXPECT_EQ(style, wxString("before;") + c.style) << what;
    // Every case, even one with no attributes, drops the cached layout width.
    EXPECT_EQ(box.GetLastLayoutWidth(), -1) << what;
  }
}

TEST(BlockStyles, BorderValues) {
  const wxColour grey(128, 128, 128);
  const struct {
    const char* value;
    bool result;
    int style, width;
    wxColour colour;
  } cases[] = {
      {"2 outset red", true, kBorderOutset, 2, *wxRED},
      {"1px solid #808080", true, kBorderSolid, 1, grey},
      {"3in", true, kBorderNone, 216, *wxBLACK},
      {"0.5in", true, kBorderNone, 36, *wxBLACK},
      {"1px black", true, kBorderNone, 1, *wxBLACK},
      {"1 navy", true, kBorderSolid, 1, wxColour(0, 0, 128)},
      {"0 solid", true, kBorderSolid, 0, *wxBLACK},
      {"0", true, kBorderNone, 0, *wxBLACK},
      {"outset 3", true, kBorderOutset, 3, *wxBLACK},
      {"SOLID", true, kBorderNone, 0, *wxBLACK},
      {"xpx", true, kBorderNone, 0, *wxBLACK},
      {"abcin", true, kBorderNone, 0, *wxBLACK},
      {"99999999999999999999", true, kBorderSolid, 100000, *wxBLACK},
      {"1e300in", true, kBorderNone, 100000, *wxBLACK},
      {"   ", false, kBorderNone, 0, *wxBLACK},
      {"", false, kBorderNone, 0, *wxBLACK},
  };
  // Style and width start at -1, so the expected values show what the parse writes. Inches convert
  // at 72 pixels, so 3in gives 216, and widths are capped at 100000. Words may come in any order,
  // as in outset 3, but a style word in upper case is not taken. The second colour always equals
  // the first. Only an empty or all-blank value returns false, and even then the width is set to
  // 0.
  for (const auto& c : cases) {
    int style = -1, width = -1;
    wxColour colour, colour2;
    EXPECT_EQ(ParseBorderValue("border_top", {{"border_top", c.value}}, &style, &width,
                               &colour, &colour2),
              c.result)
        << c.value;
    EXPECT_EQ(style, c.style) << c.value;
    EXPECT_EQ(width, c.width) << c.value;
    EXPECT_EQ(colour, c.colour) << c.value;
    EXPECT_EQ(colour2, c.colour) << c.value;
  }
  int style, width;
  wxColour colour, colour2;
  // The attribute is looked up by the exact name given, so an upper-case key is not found and the
  // call returns false.
  EXPECT_FALSE(ParseBorderValue("border_top", {{"BORDER_TOP", "2"}}, &style, &width, &colour,
                                &colour2));
}

TEST(BlockStyles, BordersOnAContainer) {
  VeskHtmlContainerCell box;
  VeskMeasuringDC dc;
  VeskHtmlParsingStructure structure;
  structure.SetDC(&dc);
  VeskQDHTMLHandler handler(&structure, 100);
  wxString style = "kept";
  const VeskAttributeMap attributes = {{"border_top", "2 outset red"},
                                       {"border_right", "1 outset #965A1E"},
                                       {"border_bottom", "1px solid #808080"},
                                       {"border_left", "4 outset #C8640A"},
                                       {"BORDER_BOTTOM", "9 solid blue"}};
  // The border_top, border_right, border_bottom and border_left values land on sides 0 to 3. The
  // upper-case BORDER_BOTTOM entry is ignored, and the style text is left as it was.
  handler.ApplyBorders("div", attributes, Tag(attributes), style, &box);
  EXPECT_EQ(style, "kept");
  EXPECT_TRUE(box.HasBorder());
  const struct {
    int style, width;
    wxColour colour, colour2;
  } sides[4] = {
      {kBorderOutset, 2, *wxRED, *wxRED},
      {kBorderOutset, 1, wxColour(150, 90, 30), wxColour(200, 120, 40)},
      {kBorderSolid, 1, wxColour(128, 128, 128), wxColour(128, 128, 128)},
      {kBorderOutset, 4, wxColour(200, 100, 10), wxColour(255, 133, 13)},
  };
  // On outset sides the expected second colour is each channel of the first times four thirds,
  // rounded down and capped at 255. For example, 150,90,30 gives 200,120,40, and 200,100,10 gives
  // 255,133,13. Solid sides repeat the first colour.
  for (int side = 0; side < 4; ++side) {
    EXPECT_EQ(box.GetBorderStyle(side), sides[side].style) << side;
    EXPECT_EQ(box.GetBorderWidth(side), sides[side].width) << side;
    EXPECT_EQ(box.GetBorderColour(side), sides[side].colour) << side;
    EXPECT_EQ(box.GetBorderColour2(side), sides[side].colour2) << side;
  }

  // A width without a style sets no border; an outset border keeps an
  // explicit second colour.
  VeskHtmlContainerCell plain;
  plain.SetBorder(0, kBorderNone, 3, *wxRED, wxNullColour);
  EXPECT_FALSE(plain.HasBorder());
  EXPECT_EQ(plain.GetBorderWidth(0), 3);
  plain.SetBorder(2, kBorderOutset, 1, *wxRED, *wxBLUE);
  EXPECT_EQ(plain.GetBorderColour2(2), *wxBLUE);
  plain.SetBorder(7, kBorderSolid, 1, *wxRED, wxNullColour);
  EXPECT_TRUE(plain.HasBorder());
}

// Background pictures come from memory files; the parse belongs to a
// window in a frame.
class BackgroundImages : public testing::Test {
protected:
  // Registers the memory handler once for the suite. It then adds a valid 4 by 3 PNG and a file
  // whose bytes are not a picture, reached as memory:tile.png and memory:garbage.png.
  static void SetUpTestSuite() {
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxMemoryFSHandler::AddFile("tile.png", wxImage(4, 3), wxBITMAP_TYPE_PNG);
    static const char garbage[] = "not a picture";
    wxMemoryFSHandler::AddFile("garbage.png", garbage, sizeof garbage);
  }
  static void TearDownTestSuite() {
    wxMemoryFSHandler::RemoveFile("tile.png");
    wxMemoryFSHandler::RemoveFile("garbage.png");
  }
  // Each test gets a new frame with a window as its child. The handler is built only after the
  // structure has its file system, DC and window.
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "page");
    structure.SetFS(&fs);
    structure.SetDC(&dc);
    structure.SetWindow(new VeskHtmlWindow(frame));
    handler.reset(new VeskQDHTMLHandler(&structure, 100));
  }
  // The handler is released before the frame; deleting the frame also destroys the window made as
  // its child.
  void TearDown() override {
    handler.reset();
    delete frame;
  }

  // Applies the attributes to the fixture's box, which one test's loop shares across cases. It
  // starts from the style text x; and returns what the handler made of it.
  wxString Apply(const VeskAttributeMap& attributes) {
    wxString style = "x;";
    handler->ApplyBackgroundImage("div", attributes, Tag(attributes), style, &box);
    return style;
  }

  wxFrame* frame;
  wxFileSystem fs;
  VeskMeasuringDC dc;
  VeskHtmlParsingStructure structure;
  std::unique_ptr<VeskQDHTMLHandler> handler;
  VeskHtmlContainerCell box;
};

TEST_F(BackgroundImages, RepeatModesAndStyleText) {
  const struct {
    const char* repeat;
    int mode;
    const char* text;
  } cases[] = {
      {nullptr, kRepeatBoth, ""},
      {"repeat", kRepeatBoth, "repeat"},
      {"repeat-x", kRepeatX, "repeat-x"},
      {"Repeat-Y", kRepeatY, "repeat-y"},
      {"no-repeat", kRepeatNone, "no-repeat"},
      {"sideways", kRepeatBoth, "repeat"},
  };
  // Each case uses a fresh box. The style text records the location in quotes and the repeat mode
  // in lower case. An absent repeat is written as nothing, yet the box still repeats both ways. An
  // unknown mode such as sideways is written as repeat.
  for (const auto& c : cases) {
    VeskAttributeMap attributes = {{"background_image", "memory:tile.png"}};
    if (c.repeat) attributes["background_repeat"] = c.repeat;
    VeskHtmlContainerCell fresh;
    wxString style = "x;";
    handler->ApplyBackgroundImage("div", attributes, Tag(attributes), style, &fresh);
    EXPECT_EQ(style,
              wxString("x; background_image=\"memory:tile.png\"; background_repeat = ") +
                  c.text + ";");
    ASSERT_TRUE(fresh.GetBackgroundImage().IsOk()) << (c.repeat ? c.repeat : "");
    // A width of 4 shows that the picture is the one stored as tile.png.
    EXPECT_EQ(fresh.GetBackgroundImage().GetWidth(), 4);
    EXPECT_EQ(fresh.GetBackgroundRepeat(), c.mode);
  }
}

TEST_F(BackgroundImages, RefusedMissingAndUndecodableLocations) {
  const struct {
    const char* location;
    bool styled;
  } cases[] = {
      {"file:/etc/hostname", false},    {"/etc/hostname", false},
      {"memory:tile.png#zip:x", false}, {"memory:absent.png", false},
      {"memory:garbage.png", true},
  };
  // A file: location, a bare path, a nested #zip: location and a missing file all leave the style
  // untouched. A file that exists but does not decode still gets its style text, with an empty
  // repeat. No case sets an image on the box.
  for (const auto& c : cases) {
    wxString style = Apply({{"background_image", c.location}});
    EXPECT_EQ(style, c.styled ? wxString("x; background_image=\"") + c.location +
                                    "\"; background_repeat = ;"
                              : wxString("x;"))
        << c.location;
    EXPECT_FALSE(box.GetBackgroundImage().IsOk()) << c.location;
  }
  EXPECT_EQ(Apply({}), "x;");
}

TEST_F(BackgroundImages, WithoutAWindowOnlyTheStyleTextIsWritten) {
  // Without a window the picture is not loaded, yet the style text is written just as with one.
  structure.SetWindow(nullptr);
  EXPECT_EQ(Apply({{"background_image", "memory:tile.png"}}),
            "x; background_image=\"memory:tile.png\"; background_repeat = ;");
  EXPECT_FALSE(box.GetBackgroundImage().IsOk());
}

// Unlike the name lookups in the other tests, this one is exact. A mixed-case key makes the
// handler throw, and the message names the lower-case attribute.
TEST_F(BackgroundImages, TheRawNameMustBeLowerCase) {
  try {
    Apply({{"Background_Image", "memory:tile.png"}});
    FAIL() << "no exception";
  } catch (const VeskQDException& error) {
    EXPECT_EQ(error.what(), "Could not find attribute with name 'background_image'");
  }
}

}  // namespace

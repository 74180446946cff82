// Colours from tag values: the sixteen names, the toolkit's forms, and the
// null-destination check.
#include <gtest/gtest.h>

#include <wx/colour.h>

#include "gui_test.h"
#include "veskhtml/reader/tag.h"

namespace {

TEST(Colours, TheSixteenNamesInTheirOrder) {
  const struct {
    const char* name;
    int r, g, b;
  } names[] = {{"black", 0, 0, 0},       {"silver", 192, 192, 192}, {"gray", 128, 128, 128},
               {"white", 255, 255, 255}, {"maroon", 128, 0, 0},     {"red", 255, 0, 0},
               {"purple", 128, 0, 128},  {"fuchsia", 255, 0, 255},  {"green", 0, 128, 0},
               {"lime", 0, 255, 0},      {"olive", 128, 128, 0},    {"yellow", 255, 255, 0},
               {"navy", 0, 0, 128},      {"blue", 0, 0, 255},       {"teal", 0, 128, 128},
               {"aqua", 0, 255, 255}};
  for (const auto& n : names) {
    // Each name is tried in three spellings, such as "navy", "NAVY" and "Navy", so the name table
    // must match regardless of case.
    for (wxString spelling :
         {wxString(n.name), wxString(n.name).Upper(), wxString(n.name).Capitalize()}) {
      // Alpha is 4 here, so the expected alpha of 255 shows that a successful read writes every
      // channel, not only red, green and blue.
      wxColour colour(1, 2, 3, 4);
      ASSERT_TRUE(GetStringAsColour(spelling, &colour)) << spelling;
      EXPECT_EQ(colour, wxColour(n.r, n.g, n.b, 255)) << spelling;
    }
  }
}

TEST(Colours, OtherTextsGoToTheToolkit) {
  const struct {
    const char* text;
    bool reads;
    wxColour colour;
  } cases[] = {
      {"#FF8000", true, wxColour(255, 128, 0)},
      {"#ff8000", true, wxColour(255, 128, 0)},
      {"rgb(1, 2, 3)", true, wxColour(1, 2, 3)},
      {"GREEN", true, wxColour(0, 128, 0)},  // our table, not the toolkit's
      {"LIGHT GREY", true, wxColour("LIGHT GREY")},
      {"#12", false, wxColour()},
      {"x", false, wxColour()},
      {"", false, wxColour()},
      {"notacolour", false, wxColour()},
  };
  for (const auto& c : cases) {
    // Starting from (9, 9, 9) shows two things: a failed read must leave the destination
    // untouched, and a successful one must replace it with the case's colour.
    wxColour colour(9, 9, 9);
    EXPECT_EQ(GetStringAsColour(c.text, &colour), c.reads) << c.text;
    EXPECT_EQ(colour, c.reads ? c.colour : wxColour(9, 9, 9)) << c.text;
  }
  VeskHtmlTag tag("p", VeskAttributeMap{{"bgcolor", "Navy"}});
  wxColour colour;
  // Upper-case "BGCOLOR" finds the lower-case attribute, and "Navy" is read through the same
  // sixteen-name table.
  EXPECT_TRUE(tag.GetParamAsColour("BGCOLOR", &colour));
  EXPECT_EQ(colour, wxColour(0, 0, 128));
  // An absent attribute returns false and keeps the colour from the previous read.
  EXPECT_FALSE(tag.GetParamAsColour("COLOR", &colour));
  EXPECT_EQ(colour, wxColour(0, 0, 128));
}

TEST(Colours, ANullDestinationIsReported) {
  ExpectedAssertions expected;
  EXPECT_FALSE(GetStringAsColour("red", nullptr));
  VeskHtmlTag tag("p", VeskAttributeMap{{"color", "red"}});
  EXPECT_FALSE(tag.GetParamAsColour("COLOR", nullptr));
  // The two null-destination calls above must add one message each, and only each message's first
  // 23 characters are compared.
  ASSERT_EQ(expected.messages().size(), 2u);
  EXPECT_EQ(expected.messages()[0].substr(0, 23), "invalid colour argument");
  EXPECT_EQ(expected.messages()[1].substr(0, 23), "invalid colour argument");
}

}  // namespace

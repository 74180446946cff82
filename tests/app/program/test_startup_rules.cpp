/*
 * What start-up decides without a display: "/TSet" on the command line,
 * the main window's size from the display's client area, the pictures the
 * program draws itself, and the date of the last check in the settings
 * store.
 */
#include <gtest/gtest.h>

#include <wx/filesys.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_pictures.h"
#include "calendar_date.h"
#include "settings_store.h"
#include "startup_rules.h"
#include "support_config.h"
#include "support_imgfs.h"
#include "update_settings.h"

namespace {

// Formats one pixel as "r,g,b" in decimal, so a pixel check reads and reports as one string, for
// example "255,224,112".
std::string PixelText(const wxImage& image, int x, int y) {
  return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) +
         "," + std::to_string(image.GetBlue(x, y));
}

// Builds the words in the order given; an empty list gives an empty array, which stands for a
// command line with no words at all.
wxArrayString commandLine(std::initializer_list<const char*> words) {
  wxArrayString argv;
  for (const char* word : words) argv.push_back(word);
  return argv;
}

TEST(StartupRules, OnlyAFirstArgumentOfExactlySlashTSetAsksTestMode) {
  const struct {
    wxArrayString argv;
    bool testMode;
  } cases[] = {
      {commandLine({"morphodrill", "/TSet"}), true},
      {commandLine({"morphodrill", "/TSet", "more"}), true},
      {commandLine({"morphodrill"}), false},
      {commandLine({}), false},
      {commandLine({"morphodrill", "/tset"}), false},
      {commandLine({"morphodrill", "/TSET"}), false},
      {commandLine({"morphodrill", "/TSet "}), false},
      {commandLine({"morphodrill", "TSet"}), false},
      {commandLine({"morphodrill", "x", "/TSet"}), false},
      {commandLine({"/TSet"}), false}, /* the program's own name */
  };
  // The cases show that only argv[1] counts and it must equal "/TSet" exactly, with case and
  // trailing spaces counted. Words after it are ignored, and a lone "/TSet" sits in argv[0], the
  // program's name.
  for (const auto& c : cases) {
    EXPECT_EQ(commandLineAsksTestMode(c.argv), c.testMode)
        << wxJoin(c.argv, ' ', '\0').utf8_str();
  }
}

TEST(StartupRules, TheWindowFitsTheClientArea) {
  const struct {
    wxSize clientArea;
    wxSize window;
  } cases[] = {
      {wxSize(1280, 700), wxSize(1020, 700)}, {wxSize(800, 600), wxSize(800, 600)},
      {wxSize(0, 0), wxSize(1020, 730)},      {wxSize(1920, 1080), wxSize(1020, 730)},
      {wxSize(1020, 730), wxSize(1020, 730)}, {wxSize(1019, 729), wxSize(1019, 729)},
      {wxSize(-5, 500), wxSize(1020, 500)},   {wxSize(640, 0), wxSize(640, 730)},
  };
  // Each side is capped at 1020 by 730 and otherwise takes the client side, while a side of zero
  // or below falls back to the cap: (1280, 700) gives (1020, 700) and (-5, 500) gives (1020, 500).
  for (const auto& c : cases) {
    EXPECT_EQ(mainWindowSize(c.clientArea), c.window)
        << c.clientArea.x << " x " << c.clientArea.y;
  }
}

TEST(StartupRules, GradientsRunFromYellowToOrange) {
  const wxImage line = makeGradientImage(1);
  const wxImage wide = makeGradientImage(kGradientWidth);
  ASSERT_EQ(line.GetSize(), wxSize(1, 50));
  ASSERT_EQ(wide.GetSize(), wxSize(2048, 50));
  // The plain gradient's top and bottom rows fix its two end colours.
  EXPECT_EQ(PixelText(line, 0, 0), "255,224,112");
  EXPECT_EQ(PixelText(line, 0, 49), "248,162,53");
  std::set<std::string> wide_colours;
  for (int y = 0; y < 50; ++y) {
    /* Darker (less green) from row to row; the wide picture stays within a
     * row of the plain one. */
    if (y > 0) {
      EXPECT_LT(line.GetGreen(0, y), line.GetGreen(0, y - 1)) << y;
    }
    for (int x = 0; x < 2048; x += 7) {
      // Every seventh column is sampled; each sample's green must lie within 2 of the plain
      // gradient's green in the same row.
      EXPECT_NEAR(wide.GetGreen(x, y), line.GetGreen(0, y), 2) << x << "," << y;
      wide_colours.insert(PixelText(wide, x, y));
    }
  }
  // More than 100 distinct colours among the samples show that the wide picture also varies along
  // its rows, not only down them.
  EXPECT_GT(wide_colours.size(), 100u); /* it drifts along its rows */
}

/* The bytes of a file of the toolkit's file system; "" when it does not
 * open. */
std::string fileBytes(const char* location) {
  wxFileSystem files;
  // OpenFile gives an owned wxFSFile or null; the unique_ptr deletes it, and null makes the result
  // "".
  std::unique_ptr<wxFSFile> file(files.OpenFile(location));
  if (!file) return "";
  std::string bytes;
  char buffer[4096];
  wxInputStream* in = file->GetStream();
  while (in->Read(buffer, sizeof(buffer)).LastRead() > 0) bytes.append(buffer, in->LastRead());
  return bytes;
}

/* An XPM file of two characters per pixel read back, enough for the
 * gradients.  (The toolkit's XPM reader copies overlapping text, which
 * AddressSanitizer stops.)  An empty picture when the text is not such a
 * file. */
wxImage readXpm(const std::string& xpm) {
  std::vector<std::string> strings;
  // Each turn looks for the next opening quote after the closing quote of the previous string, so
  // the text between quoted strings is skipped.
  for (size_t open = xpm.find('"'); open != std::string::npos;
       open = xpm.find('"', xpm.find('"', open + 1) + 1)) {
    strings.push_back(xpm.substr(open + 1, xpm.find('"', open + 1) - open - 1));
  }
  int width = 0, height = 0, colours = 0, characters = 0;
  // The first string holds width, height, colour count and characters per pixel. The text must
  // begin with the XPM marker, use two characters per pixel and hold exactly 1 + colours + height
  // strings; a 1 x 50 picture with 3 colours needs 54. Otherwise an empty image is returned, which
  // IsOk rejects.
  if (xpm.compare(0, 9, "/* XPM */") != 0 || strings.empty() ||
      std::sscanf(strings[0].c_str(), "%d %d %d %d", &width, &height, &colours, &characters) !=
          4 ||
      characters != 2 || strings.size() != 1u + colours + height) {
    return wxImage();
  }
  std::map<std::string, unsigned long> table;
  for (int i = 1; i <= colours; ++i) {
    const std::string definition = strings[i].substr(2);
    // Each colour string begins with its two-character key, and the hexadecimal after '#' is the
    // colour: "ab c #FFE070" maps "ab" to 0xFFE070.
    table[strings[i].substr(0, 2)] =
        std::stoul(definition.substr(definition.find('#') + 1), nullptr, 16);
  }
  wxImage image(width, height);
  for (int y = 0; y < height; ++y) {
    const std::string& row = strings[1 + colours + y];
    // A row of the wrong length gives an empty picture; a key missing from the table makes at()
    // throw std::out_of_range.
    if (row.size() != 2u * width) return wxImage();
    for (int x = 0; x < width; ++x) {
      const unsigned long rgb = table.at(row.substr(2 * x, 2));
      // Splits 0xRRGGBB into channels: 0xFFE070 gives 255, 224 and 112.
      image.SetRGB(x, y, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    }
  }
  return image;
}

TEST(StartupRules, GradientsAreXpmMemoryFilesUntilRemoved) {
  registerImageHandlers();
  addGradientPictures();
  const wxImage wide = readXpm(fileBytes("memory:gradient.xpm"));
  const wxImage line = readXpm(fileBytes("memory:gradient1px.xpm"));
  ASSERT_TRUE(wide.IsOk());
  ASSERT_TRUE(line.IsOk());
  const wxImage drawn_wide = makeGradientImage(kGradientWidth);
  const wxImage drawn_line = makeGradientImage(1);
  ASSERT_EQ(wide.GetSize(), drawn_wide.GetSize());
  ASSERT_EQ(line.GetSize(), drawn_line.GetSize());
  EXPECT_TRUE(
      std::equal(wide.GetData(), wide.GetData() + 3 * 2048 * 50, drawn_wide.GetData()));
  EXPECT_TRUE(std::equal(line.GetData(), line.GetData() + 3 * 50, drawn_line.GetData()));
  removeGradientPictures();
  // Once removed, neither memory file opens, and fileBytes returns "".
  EXPECT_EQ(fileBytes("memory:gradient.xpm"), "");
  EXPECT_EQ(fileBytes("memory:gradient1px.xpm"), "");
}

TEST(StartupRules, TheIconIsABlueTileWithAWhiteLetter) {
  const wxImage icon = makeWindowIconImage();
  ASSERT_EQ(icon.GetSize(), wxSize(64, 64));
  ASSERT_TRUE(icon.HasAlpha());
  EXPECT_EQ(icon.GetAlpha(0, 0), 0); /* a round corner */
  EXPECT_EQ(icon.GetAlpha(32, 60), 255);
  EXPECT_EQ(PixelText(icon, 19, 30), "255,255,255"); /* the letter's left stroke */
  std::set<std::string> colours;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (icon.GetAlpha(x, y) == 0) continue;
      colours.insert(PixelText(icon, x, y));
      // Every visible pixel with red below 200 must be bluer than it is red, and more than 300
      // distinct colours show that the tile is shaded, not flat.
      if (icon.GetRed(x, y) < 200) {
        EXPECT_GT(icon.GetBlue(x, y), icon.GetRed(x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_GT(colours.size(), 300u);
}

TEST(StartupRules, TheDateOfTheLastCheckInTheSettings) {
  TempConfigHome home;
  WriteDateOfLastCheck(daysSince2000(2024, 3, 5));
  // The date is stored as year-month-day without zero padding, so 5 March 2024 becomes "2024-3-5".
  EXPECT_EQ(home.storeText(), "[Update]\nDateOfLastCheck=2024-3-5\n");
  WriteDateOfLastCheck(daysSince2000(2031, 12, 31));
  wxString stored;
  // A second write replaces the first value, which reads back through the
  // "/Update/DateOfLastCheck" path.
  EXPECT_TRUE(ReadSetting("/Update/DateOfLastCheck", stored));
  EXPECT_EQ(stored, "2031-12-31");
}

}  // namespace

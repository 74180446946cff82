// What a page of long shaped words costs in memory: set in a window and
// painted by the window's own paint event, a page holds at most 20 times
// its bytes, by the heap's own count of what it grew by (heap_use.h), and
// the display system is never handed a long word whole (it keeps a
// shaping buffer as large as the longest text it shaped, for the whole
// process).
#include <iostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "handed_texts.h"
#include "heap_use.h"
#include "random_word.h"
#include "vesk_shown_window.h"

namespace {

// `count` words of `length` characters of one script and one level each,
// a line each in one paragraph: Latin letters with an acute on each (so
// shaped, and long enough to be drawn a window at a time).
std::string OneLevelWords(int count, int length = 170000) {
  std::string word;
  for (int k = 0; k < length / 2; ++k) word += "e\xCC\x81";
  std::string body = "<p>";
  for (int k = 0; k < count; ++k) body += word + " ";
  return body + "</p>";
}

// Words of 513 to 1,025 characters of every class (both directions, cut
// for their direction runs), twenty to a paragraph, to `bytes` bytes.
std::string MixedDirectionWords(unsigned seed, size_t bytes = size_t(1) << 20) {
  std::mt19937 random(seed);
  std::string body = "<p>";
  for (int words = 1; body.size() < bytes; ++words) {
    const size_t length = 513 + random() % 513;
    body +=
        std::string(RandomWord(random, length).utf8_str()) + (words % 20 ? " " : "</p><p>");
  }
  return body + "</p>";
}

// About a megabyte of words of `length` characters, each `unit` over and
// over, parted by spaces: a word that changes direction at every letter or
// two is cut into as many pieces.
std::string RepeatedUnitWords(const char* unit, size_t length) {
  const wxString once = wxString::FromUTF8(unit);
  wxString word;
  while (word.length() < length) word += once;
  const std::string utf8(word.Left(length).utf8_str());
  std::string body = "<p>";
  while (body.size() < 1000000) body += utf8 + " ";
  return body + "</p>";
}

class PageBytes : public ShownWindowTest {
protected:
  // The heap's growth while the page of this body is set and painted,
  // the page before it an empty one.
  long long GrowthOfPainted(const std::string& body) {
    Set("");
    PumpEvents();
    const HeapGrowth growth;
    Set(body);
    html->Refresh();
    html->Update();
    PumpEvents();
    return growth.bytes();
  }
};

// Pages of two, six and twelve words of one level of 170,000 characters,
// all of them in view, and megabyte pages of words of both directions:
// random ones, and words of 513 and 1,025 characters that change direction
// at every letter ("a" and an Arabic letter) or every few characters
// (brackets about letters of both directions).
TEST_F(PageBytes, APageHoldsAtMostTwentyTimesItsBytes) {
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"two words of one level of 170,000 characters", OneLevelWords(2)},
      {"six words of one level of 170,000 characters", OneLevelWords(6)},
      {"twelve words of one level of 170,000 characters", OneLevelWords(12)},
      {"a megabyte of words of both directions", MixedDirectionWords(61)},
      {"a megabyte of words of 513 characters of a and an Arabic letter",
       RepeatedUnitWords("a\u062F", 513)},
      {"a megabyte of words of 1,025 characters of a and an Arabic letter",
       RepeatedUnitWords("a\u062F", 1025)},
      {"a megabyte of words of 513 characters of brackets and letters of both directions",
       RepeatedUnitWords("a(\u0628[c]\u062F)", 513)},
      {"a megabyte of words of 1,025 characters of brackets and letters of both directions",
       RepeatedUnitWords("a(\u0628[c]\u062F)", 1025)},
  };
  // The fonts' and shapers' caches, filled before the counts.
  GrowthOfPainted(OneLevelWords(1, 9000) + MixedDirectionWords(3, 20000));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t page_bytes = Page(c.body).size();
    const long long grown = GrowthOfPainted(c.body);
    const std::string told = std::to_string(grown) + " bytes for a page of " +
                             std::to_string(page_bytes) + " (" +
                             std::to_string(double(grown) / double(page_bytes)) + " times)";
    std::cout << c.name << ": " << told << "\n";
    EXPECT_LE(grown, 20LL * (long long)page_bytes) << told;
  }
}

// Words of one level of 170,000 and 40,000 characters, the one of Latin
// letters with marks, the other of Arabic letters that join each to the
// next, are measured and painted without a text of more than 16,384
// characters handed to the display system at once.
TEST_F(PageBytes, ALongWordIsHandedToTheDisplaySystemInPieces) {
  std::string arabic;
  for (int k = 0; k < 10000; ++k) arabic += "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF";
  Set("");
  PumpEvents();
  g_handed.mostCharacters = 0;
  Set(OneLevelWords(1) + "<p>" + arabic + "</p>");
  html->Refresh();
  html->Update();
  PumpEvents();
  EXPECT_GT(g_handed.mostCharacters, 0u);
  EXPECT_LE(g_handed.mostCharacters, 16384u);
}

}  // namespace

// What a shaped word hands the display system's text layout, bounded for
// the display system's own limits: stretches that it lays out in time
// growing with the square of their length, levels past the deepest, the
// isolates it resolves by reading on to the text's end, and the pieces of
// a cut word, each different text handed over once and made only from the
// characters the piece reads.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "handed_texts.h"
#include "paint_layouts.h"
#include "shaped_text.h"
#include "vesk_test_cells.h"
#include "whole_word.h"

namespace {

// The display system lays out a stretch of invisible characters in time
// that grows with the square of its length, and a text of many characters
// in little width takes long too: a text with a stretch of invisible
// characters as long as a run, or of more than kMaxShapedLength
// characters, is cut into runs; other words within the width limit, a
// short stretch of invisible characters in them, stay one run.
TEST(ShapedWords, WhatIsLaidOutWholeIsBounded) {
  // A letter with nine marks: ten characters.
  const char marked[] =
      "a\xCC\x81\xCC\x88\xCC\x83\xCC\x81\xCC\x88\xCC\x83\xCC\x81\xCC\x88\xCC\x83";
  const struct {
    const char* name;
    wxString text;
    bool whole;
  } cases[] = {
      {"10 000 zero-width spaces", Repeat("\xE2\x80\x8B", 10000), false},
      {"10 000 word joiners between two letters", "a" + Repeat("\xE2\x81\xA0", 10000) + "b",
       false},
      {"an Arabic word of 20 000 letters", Repeat("محمد", 5000), true},
      {"the same with 100 zero-width spaces in it",
       Repeat("محمد", 2500) + Repeat("\xE2\x80\x8B", 100) + Repeat("محمد", 2500), true},
      {"200 000 characters of letters with marks", Repeat(marked, 20000), true},
      {"300 000 characters of letters with marks", Repeat(marked, 30000), false},
  };
  Canvas canvas(10, 10);
  canvas.dc().SetFont(Face("DejaVu Sans", 13));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VeskHtmlWordCell word(c.text, canvas.dc());
    ASSERT_LT(word.GetWidth(), int64_t(VeskHtmlWordCell::kMaxShapedWidth));
    if (c.whole)
      EXPECT_EQ(word.GetRunCount(), 1u);
    else
      EXPECT_GE(word.GetRunCount(), c.text.length() / VeskHtmlWordCell::kRunLength);
  }
}

// The display system's bidirectional algorithm reads memory it has freed
// on a text whose embeddings open past the deepest level (125): such a
// word, however short, is cut and never handed over as it stands; one that
// stays within the deepest level is laid out whole.
TEST(ShapedWords, AWordNestedPastTheDeepestLevelIsNeverHandedOverWhole) {
  Canvas canvas(400, 40);
  canvas.dc().SetFont(Face("DejaVu Sans", 13));
  // From the Hebrew letter's level 1, 62 embeddings open 2 to 124; the
  // 63rd would open 126.
  const wxString alef = wxString::FromUTF8("\xD7\x90");
  VeskHtmlWordCell within(alef + Repeat("\xE2\x80\xAA", 62) + "b", canvas.dc());
  EXPECT_EQ(within.GetRunCount(), 1u);
  VeskHtmlWordCell past(alef + Repeat("\xE2\x80\xAA", 63) + "b", canvas.dc());
  EXPECT_GT(past.GetRunCount(), 1u);
}

// The display system resolves each first-strong isolate by reading on to
// the text's end: a word of many is handed over with each resolved (the
// isolates it stands for), and draws as the toolkit draws it whole.  The
// word's own pieces measured when it is set hold at most a run.
TEST(ShapedWords, FirstStrongIsolatesAreHandedOverResolved) {
  const wxString texts[] = {
      Repeat("\xE2\x81\xA8\xE2\x81\xA9.", 700),  // laid out whole, kept
      Repeat("\xE2\x81\xA8\xE2\x81\xA9."
             "\xD7\x90",
             60),  // laid out whole
  };
  for (const wxString& text : texts) {
    SCOPED_TRACE(text.length());
    SideBySide sides(text, "DejaVu Sans", 1700, 60);
    ASSERT_EQ(sides.placed.word->GetRunCount(), 1u);
    g_handed.mostIsolates = 0;
    Paint(sides.widget, sides.placed, 3, 40);
    EXPECT_EQ(g_handed.mostIsolates, 0u);
    DrawWhole(sides.whole, text, 10, 5);
    Paint(sides.widget, sides.placed);
    EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
  }
}

// Whether a word is cut into runs of at most kRunLength characters, each
// but the hidden rest of a cluster longer than that (which follows a run
// of kRunLength characters).
testing::AssertionResult CutIntoShortRuns(const VeskHtmlWordCell& word, size_t length) {
  const size_t most = VeskHtmlWordCell::kRunLength;
  if (word.GetRunCount() < 2) return testing::AssertionFailure() << "laid out whole";
  for (size_t run = 0; run < word.GetRunCount(); ++run) {
    const size_t first = word.GetRunFirst(run);
    const size_t end = run + 1 < word.GetRunCount() ? word.GetRunFirst(run + 1) : length;
    const bool rest = run > 0 && first - word.GetRunFirst(run - 1) == most;
    if (end - first > most && !rest)
      return testing::AssertionFailure() << "run " << run << " holds " << end - first;
  }
  return testing::AssertionSuccess();
}

// Every default-ignorable character (Unicode's list: here each range's
// first and last), in clusters of one to eight characters (the character
// and joiners after it), alone or between letters, and all of them mixed:
// the display system lays a stretch of them out in time that grows with
// the square of its length, so a word holding kRunLength of them in a row
// is cut into short runs, and one holding one fewer in a row, between
// letters, is not.  The words are longer than kWholeLength, far shorter
// than the width and length limits.
TEST(ShapedWords, EveryStretchOfDefaultIgnorableCharactersIsCut) {
  const uint32_t ranges[][2] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
      {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  std::vector<wxString> ignorables;
  for (const auto& range : ranges)
    for (uint32_t code : {range[0], range[1]}) {
      if (code != range[0] || ignorables.empty() || ignorables.back() != wxUniChar(code))
        ignorables.push_back(wxString(wxUniChar(code)));
    }
  const wxString joiner = wxString::FromUTF8("\xE2\x80\x8D");
  const size_t length = VeskHtmlWordCell::kWholeLength + 500;
  // Clusters of the character and `size` - 1 joiners, to `length`
  // characters, every stretch of `stretch` characters after a letter.
  auto word = [&](const std::vector<wxString>& characters, int size, size_t stretch) {
    wxString text;
    for (size_t k = 0; text.length() < length; ++k) {
      if (k % stretch == 0) text += "x";
      text += characters[k % characters.size()];
      if (size > 1) text += wxString(joiner.GetChar(0), size_t(size - 1));
    }
    return text;
  };
  Canvas canvas(10, 10);
  canvas.dc().SetFont(Face("Liberation Sans", 13));
  const size_t run = VeskHtmlWordCell::kRunLength;
  for (int size = 1; size <= 8; ++size) {
    for (const wxString& ignorable : ignorables) {
      SCOPED_TRACE("U+" + std::to_string(ignorable.GetChar(0).GetValue()) +
                   " in clusters of " + std::to_string(size));
      for (bool between_letters : {false, true}) {
        const wxString text = word({ignorable}, size, between_letters ? 200 : length);
        VeskHtmlWordCell cell(text, canvas.dc());
        EXPECT_TRUE(CutIntoShortRuns(cell, text.length()))
            << (between_letters ? "between letters" : "alone");
      }
    }
    SCOPED_TRACE("all of them mixed, in clusters of " + std::to_string(size));
    const wxString mixed = word(ignorables, size, length);
    VeskHtmlWordCell cell(mixed, canvas.dc());
    EXPECT_TRUE(CutIntoShortRuns(cell, mixed.length()));
    // One fewer than a run's length in a row, between letters: one run.
    wxString short_stretches;
    while (short_stretches.length() < length)
      short_stretches += "x" + word(ignorables, size, length).Left(run - 1) + "y";
    VeskHtmlWordCell whole(short_stretches, canvas.dc());
    EXPECT_EQ(whole.GetRunCount(), 1u);
  }
}

// A cut word's pieces are settled once for the characters their handed
// text is made from: that text must be the same for a piece of the same
// characters wherever it stands among others.  Random texts of letters that
// join and that do not, marks of three scripts, joiners, marks and
// controls of direction; a random piece of each, its direction and
// carrier; its read characters set among other random characters.
TEST(ShapedWords, TextsHandedForPiecesAreMadeOnlyFromTheCharactersTheyRead) {
  // Characters common to scripts come often: a piece of them and its marks
  // takes the script of the last letter before them, however far.
  const uint32_t alphabet[] = {
      '1',    '2',    ' ',    '.',    '(',    ')',    ',',    '-',    '3',    '+',    '/',
      '#',    'a',    'Z',    0x0628, 0x0627, 0x062F, 0x0644, 0x0661, 0x05D0, 0x05D1, 0x064E,
      0x0651, 0x05B4, 0x0301, 0x200D, 0x200C, 0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202E,
      0x202C, 0x2066, 0x2067, 0x2069, 0x0915, 0x094D, 0xFE0F, 0x00AD};
  const uint32_t carriers[] = {0, 'a', 0x05D0, 0x061C};
  std::mt19937 random(5417);
  auto letter = [&] {
    return wxUniChar(alphabet[random() % (sizeof alphabet / sizeof alphabet[0])]);
  };
  auto letters = [&](size_t count) {
    wxString text;
    for (size_t k = 0; k < count; ++k) text += letter();
    return text;
  };
  int mismatched = 0, read_far = 0;
  for (int round = 0; round < 20000; ++round) {
    const wxString text = letters(1 + random() % 40);
    const size_t from = random() % text.length();
    const size_t to = std::min(text.length(), from + 1 + random() % 6);
    const bool right_to_left = random() % 2;
    const uint32_t carrier = carriers[random() % 4];
    size_t from_read = 0, to_read = 0;
    VeskLevelTextReads(text, from, to, &from_read, &to_read);
    ASSERT_LE(from_read, from);
    ASSERT_GE(to_read, to);
    // Other characters before and after, but none before a stretch that
    // starts the text and none after one that ends it.
    const wxString before = from_read == 0 ? wxString() : letters(random() % 12);
    const wxString after = to_read == text.length() ? wxString() : letters(random() % 12);
    const wxString other = before + text.substr(from_read, to_read - from_read) + after;
    const size_t shift_from = before.length() + (from - from_read);
    const size_t shift_to = shift_from + (to - from);
    read_far += from_read + 5 < from;
    const wxString handed = VeskLevelText(text, from, to, right_to_left, carrier);
    if (VeskLevelText(other, shift_from, shift_to, right_to_left, carrier) != handed) {
      ++mismatched;
      ADD_FAILURE() << "round " << round << ": piece [" << from << ", " << to << ") of "
                    << text.length() << " characters";
    }
  }
  EXPECT_EQ(mismatched, 0);
  // Pieces of common characters and marks after far letters are read far.
  EXPECT_GT(read_far, 100);
}

// Words of a control of direction after each letter (RLM and ALM after a
// Latin letter, every control among letters of both directions), cut into
// a piece for nearly every character: the display system lays out each
// different text once, however many pieces hand it over, so that the set
// of a word of a million such characters costs no more layouts than one of
// a few thousand.  The words repeat a unit of at most 24 characters; the
// bound, one text for each 100 characters of the word, is far above what
// the different pieces of such a unit need and far below one for each.
TEST(ShapedWords, WordsOfAControlAfterEachLetterLayOutEachDifferentPieceOnce) {
  const wxString arabic = wxString::FromUTF8("\xD8\xA8");
  const uint32_t controls[] = {0x202A, 0x202B, 0x202D, 0x202E, 0x202C, 0x2066,
                               0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C};
  const size_t length = 20000;
  Canvas canvas(600, 160);
  wxDC& dc = InFace(canvas, "DejaVu Sans");
  for (int kind = 0; kind < 3; ++kind) {
    wxString text;
    for (size_t k = 0; text.length() < length; ++k) {
      text += kind == 2 && k % 2 ? arabic : wxString("x");
      text += wxUniChar(kind == 0 ? 0x200F : kind == 1 ? 0x061C : controls[k % 12]);
    }
    SCOPED_TRACE(kind);
    g_handed.texts = 0;
    VeskHtmlWordCell word(text, dc);
    EXPECT_GT(word.GetRunCount(), length / 4);
    EXPECT_LE(g_handed.texts, length / 100);
  }
}

// A word of one isolate's opener a thousand times over (LRI, RLI, FSI)
// opens past the deepest level and is never handed over whole: it is cut
// into runs of kRunLength characters, seven of one handed text and a
// shorter last one.  Setting it lays out each of those two different
// texts once, for its width, its extents, the runs of its own characters
// and its ink alike: not once for each piece, nor once for each of those.
// (The first word set in a face also lays out what the face's own
// measures take, once: each word is counted when set a second time.)
TEST(ShapedWords, AWordOfIsolatesAloneLaysOutEachDifferentPieceOnce) {
  Canvas canvas(600, 160);
  wxDC& dc = InFace(canvas, "DejaVu Sans");
  const size_t length = 1000;
  for (uint32_t opener : {0x2066u, 0x2067u, 0x2068u}) {
    SCOPED_TRACE(opener);
    const wxString text(length, wxUniChar(opener));
    { VeskHtmlWordCell first(text, dc); }
    g_handed.texts = 0;
    VeskHtmlWordCell word(text, dc);
    EXPECT_EQ(word.GetRunCount(),
              (length + VeskHtmlWordCell::kRunLength - 1) / VeskHtmlWordCell::kRunLength);
    EXPECT_EQ(word.GetWidth(), 0);
    EXPECT_LE(g_handed.texts, 2u);
  }
}

// A word of invisible characters only (a Hangul filler and seven joiners,
// over and over: a stretch as long as the word, of a script whose lines
// stand on a baseline of their own) is cut whatever its pieces measure.
// Setting it lays out its line's reference once, and each different
// piece (seven of one text and a shorter last one) once for its width
// (the fillers take room: no piece is read for its ink): the word is not
// measured in runs of kRunLength characters beforehand as well.
// (Counted when set a second time, as above.)
TEST(ShapedWords, AWordOfInvisibleCharactersIsMeasuredOnlyInItsPieces) {
  Canvas canvas(600, 160);
  wxDC& dc = InFace(canvas, "DejaVu Sans");
  const wxString text = Repeat("\xE3\x85\xA4\xE2\x80\x8D\xE2\x80\x8D\xE2\x80\x8D"
                               "\xE2\x80\x8D\xE2\x80\x8D\xE2\x80\x8D\xE2\x80\x8D",
                               125);
  ASSERT_EQ(text.length(), 1000u);
  { VeskHtmlWordCell first(text, dc); }
  g_handed.texts = 0;
  VeskHtmlWordCell word(text, dc);
  EXPECT_EQ(word.GetRunCount(), 8u);
  EXPECT_GT(word.GetWidth(), 0);
  EXPECT_LE(g_handed.texts, 1u + 2u);
}

// A word cut into a piece for nearly every letter and bracket (Latin and
// Arabic letters in brackets of two kinds, "a(", U+0628, "[c]", U+062F,
// ")" again and again) hands the display system each different piece's
// text once in a paint, not once for each of the hundreds of pieces
// drawn: a unit of eight characters is at most eight pieces, whose texts
// (with what they read around them) are the same in every unit but the
// first and the last, so no more than three units' worth, 24.  So drawn,
// the word is still the toolkit's whole word, pixel for pixel.
TEST(ShapedWords, APaintLaysOutEachDifferentPieceOfAWordOnce) {
  wxString text;
  while (text.length() < 400) text += wxString::FromUTF8("a(\u0628[c]\u062F)");
  SideBySide sides(text, "DejaVu Sans", 5000, 40);
  ASSERT_GT(sides.placed.word->GetRunCount(), 200u);
  g_handed.texts = 0;
  Paint(sides.widget, sides.placed);
  EXPECT_GT(g_handed.texts, 0u);
  EXPECT_LE(g_handed.texts, 24u);
  DrawWhole(sides.whole, text, 10, 5);
  EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
}

// A word of more different pieces than a paint keeps layouts of (80 pairs
// of Latin letters, each before an Arabic letter, twice over): the
// layouts drawn longest ago are let go and laid out again when their
// texts come back, and the word is still the toolkit's whole word, pixel
// for pixel.
TEST(ShapedWords, APaintOfMoreDifferentPiecesThanItKeepsDrawsTheWholeWord) {
  const size_t pairs = 80;
  ASSERT_GT(pairs, VeskPaintLayouts::kKept);
  wxString text;
  for (int round = 0; round < 2; ++round) {
    for (size_t k = 0; k < pairs; ++k) {
      text += wxUniChar('a' + k % 26);
      text += wxUniChar('a' + k / 26);
      text += wxUniChar(0x0628);
    }
  }
  SideBySide sides(text, "DejaVu Sans", 6000, 40);
  ASSERT_GE(sides.placed.word->GetRunCount(), 2 * pairs);
  g_handed.texts = 0;
  Paint(sides.widget, sides.placed);
  EXPECT_GT(g_handed.texts, pairs);
  DrawWhole(sides.whole, text, 10, 5);
  EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
}

}  // namespace

// Random words for the widget's tests of shaped text: a seeded generator
// over every class of character whose drawing depends on its neighbours or
// on the word's direction, and the lengths of the long words it is asked
// for.
#ifndef TESTS_SUPPORT_RANDOM_WORD_H
#define TESTS_SUPPORT_RANDOM_WORD_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include <wx/string.h>

// A random word of `length` characters over every kind of character whose
// drawing depends on its neighbours or on the word's direction: Latin
// letters that kern, Arabic letters that join (and the tatweel, a common
// character that joins), Hebrew letters and points, European,
// Arabic-Indic and Extended Arabic-Indic digits, number separators and
// terminators, brackets and quotation marks, combining marks of three
// scripts, the nine controls of embedding, override and isolation (kept
// within 40 open, so that the whole word is laid out as it stands), the
// marks of direction, joiners, the soft hyphen and a variation selector.
// Short stretches of each follow each other, so that the word changes
// direction often.  `with_han` adds Han letters and kana with an
// exclamation mark (letters of fonts of other heights beside common
// characters); without it the words of a seed stay those they were.
inline wxString RandomWord(std::mt19937& random, size_t length, bool with_han = false) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto one_of = [&](std::initializer_list<uint32_t> codes) {
    return wxUniChar(*(codes.begin() + pick(0, int(codes.size()) - 1)));
  };
  std::vector<uint32_t> open;  // the initiators open
  wxString word;
  while (word.length() < length) {
    const int kind = pick(0, with_han ? 13 : 12);
    const int count = pick(1, 4);
    for (int k = 0; k < count; ++k) {
      switch (kind) {
        case 0:
        case 1:
          word +=
              one_of({'A', 'V', 'T', 'W', 'Y', 'L', 'o', 'a', 'e', 'y', 'r', 'k', 'v', 'f'});
          break;
        case 2:
        case 3:
          word +=
              one_of({0x0628, 0x062A, 0x062C, 0x062D, 0x062F, 0x0630, 0x0631, 0x0633, 0x0644,
                      0x0645, 0x0646, 0x0647, 0x0648, 0x064A, 0x0627, 0x0629, 0x0621, 0x0640});
          break;
        case 4:
          word += one_of({0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D5, 0x05DB, 0x05DA, 0x05E9,
                          0x05EA, 0x05B0, 0x05B4, 0x05BC});
          break;
        case 5:
          word += one_of({'0', '7', 0x0660, 0x0663, 0x0669, 0x06F0, 0x06F4, 0x06F9});
          break;
        case 6:
          word += one_of({'+', '-', '#', '$', '%', 0x00B0, ',', '.', ':', '/'});
          break;
        case 7:
          word += one_of({'(', ')', '[', ']', '{', '}', 0x00AB, 0x00BB});
          break;
        case 8:
          word += one_of({0x0301, 0x0308, 0x064E, 0x0651, 0x0670, 0x05B4});
          break;
        case 9: {
          const uint32_t control =
              one_of({0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069})
                  .GetValue();
          const bool closes = control == 0x202C || control == 0x2069;
          if (!closes && open.size() >= 40) {
            word += wxUniChar(open.back() >= 0x2066 ? 0x2069 : 0x202C);
            open.pop_back();
          } else if (closes) {
            word += wxUniChar(control);
            if (!open.empty()) open.pop_back();
          } else {
            word += wxUniChar(control);
            open.push_back(control);
          }
          break;
        }
        case 10:
          word += one_of({0x200E, 0x200F, 0x061C});
          break;
        case 13:
          word += one_of({0x65E5, 0x672C, 0x8A9E, 0x3042, 0x304B, 0x30AB, 0x30CA, '!'});
          break;
        default:
          word += one_of({0x200D, 0x200C, 0x00AD, 0xFE0F});
          break;
      }
    }
  }
  return word.Left(length);
}

// A length of 129 to 5 000 characters (past the length of a run, so cut or
// laid out whole by its direction runs), spread evenly on a logarithmic
// scale.
inline size_t RandomLongWordLength(std::mt19937& random) {
  const double exponent =
      std::uniform_real_distribution<double>(std::log(129.0), std::log(5000.0))(random);
  return size_t(std::exp(exponent));
}

// The units of long words of one script and one direction each: marks
// on Latin letters with kerning pairs, joined Arabic, Hebrew with points,
// Devanagari conjuncts.
const char* const kOneScriptUnits[] = {"AVe\xCC\x81To", "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF",
                                       "\xD7\xA9\xD7\x81\xD7\x9C",
                                       "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\x61"};

// A word of the unit repeated to a length drawn from 9,000 to 40,000
// characters (long enough to be drawn a window of it at a time).
inline wxString RandomOneScriptWord(std::mt19937& random, const char* unit) {
  const size_t length = 9000 + random() % 31000;
  wxString text;
  while (text.length() < length) text += wxString::FromUTF8(unit);
  return text;
}

#endif

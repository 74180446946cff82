/*
 * Exercises base64Encode and base64Decode. Encoding turns each three bytes into four characters,
 * pads the last group with '=', breaks lines after 72 characters and ends with a line feed.
 * Decoding is driven through decode(), which catches any MonadexException, blanks its line number
 * with withoutLine() and frees the buffer with std::free. That lets each case compare both the
 * bytes decoded before a failure and the error text, in any build.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "monadex/foundation/base64.h"
#include "monadex/foundation/monadex_exception.h"

namespace {

std::string encode(const std::string& bytes) {
  // base64Encode takes unsigned bytes, so the string's chars are reinterpreted rather than
  // converted one by one.
  return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

/* The outcome of one decoding: the bytes counted, and the exception text
 * with its line number replaced by "L" (empty when nothing was thrown). */
struct Decoded {
  std::string bytes;
  std::string error;
};

// Only a text that starts with the prefix and has at least one digit right after it is changed;
// for example "MonadexException:base64:57:Illegal..." becomes
// "MonadexException:base64:L:Illegal...".
std::string withoutLine(const std::string& text) {
  const std::string prefix = "MonadexException:base64:";
  if (text.compare(0, prefix.size(), prefix) != 0) return text;
  size_t digits = prefix.size();
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // With no digits after the prefix there is no line number to replace, so the text is returned
  // unchanged.
  if (digits == prefix.size()) return text;
  return prefix + "L" + text.substr(digits);
}

Decoded decode(const std::string& text) {
  unsigned char* buffer = nullptr;
  // The seed is not zero, so the byte expectations hold only if base64Decode sets count itself,
  // also when it throws.
  size_t count = 12345;
  Decoded result;
  try {
    base64Decode(text, buffer, count);
  } catch (const MonadexException& e) {
    result.error = withoutLine(e.text());
  }
  // Taken into ownership here, so the buffer is freed with std::free however the expectations
  // below turn out.
  std::unique_ptr<unsigned char, void (*)(void*)> owner(buffer, std::free);
  EXPECT_NE(buffer, nullptr);  // handed out also when decoding failed
  // Bytes decoded before an exception are kept, which lets the error cases check the partial
  // output.
  result.bytes.assign(reinterpret_cast<const char*>(buffer), count);
  return result;
}

std::string allByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

}  // namespace

TEST(Base64Encode, GroupsPaddingAndTheFinalLineFeed) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", "\n"},
      {"a", "YQ==\n"},
      {"ab", "YWI=\n"},
      {"abc", "YWJj\n"},
      {"foob", "Zm9vYg==\n"},
      {"fooba", "Zm9vYmE=\n"},
      {"foobar", "Zm9vYmFy\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode(c.bytes), c.text) << '"' << c.bytes << '"';
  }
  // Traced: ff fe 00 are the bits 111111 111111 111000 000000, that is 63 63 56 0, which gives
  // "//4A".
  EXPECT_EQ(encode(std::string("\xff\xfe\x00", 3)), "//4A\n");
  // fb ef plus two zero bits are 111110 111110 111100, that is 62 62 60, giving "++8" and one '='
  // for the missing byte.
  EXPECT_EQ(encode(std::string("\xfb\xef", 2)), "++8=\n");
}

TEST(Base64Encode, BreaksLinesAfter72Characters) {
  // 54 bytes make 18 groups of four characters, which is exactly one 72-character line.
  std::string line;  // the 72 characters of 54 bytes "a"
  for (int i = 0; i < 18; ++i) line += "YWFh";

  // A last line of exactly 72 characters is followed by two line feeds.
  EXPECT_EQ(encode(std::string(54, 'a')), line + "\n\n");
  EXPECT_EQ(encode(std::string(55, 'a')), line + "\nYQ==\n");
  EXPECT_EQ(encode(std::string(108, 'a')), line + "\n" + line + "\n\n");
  // 53 bytes still fill the line: 17 groups and a padded one.
  EXPECT_EQ(encode(std::string(53, 'a')), line.substr(0, 68) + "YWE=\n\n");
  // 1000 bytes: 1336 characters, 18 full lines and 40 characters.
  const std::string big = encode(std::string(1000, 'a'));
  // 1000 bytes need 334 groups, so 1336 characters: 18 full lines of 72 (1296) plus 40, one line
  // feed after each full line and one at the end.
  EXPECT_EQ(big.size(), 1336u + 18 + 1);
  // Each full line takes 73 characters with its line feed, so the line feeds sit at 72, 145 and so
  // on.
  for (size_t i = 72; i < 18 * 73; i += 73) EXPECT_EQ(big[i], '\n') << i;
  // 1000 is 333 × 3 + 1, so the last group carries one byte and ends in padding.
  EXPECT_EQ(big.substr(big.size() - 2), "=\n");
}

TEST(Base64Encode, RepeatsItselfAndRoundTrips) {
  const std::string bytes = allByteValues() + allByteValues();
  const std::string text = encode(bytes);
  EXPECT_EQ(encode(bytes), text);
  // A step of 7 takes lengths 0 to 511 through every remainder mod 3, so no padding, one '=' and
  // two '=' are all covered.
  for (size_t length = 0; length <= bytes.size(); length += 7) {
    const Decoded back = decode(encode(bytes.substr(0, length)));
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.bytes, bytes.substr(0, length)) << length;
  }
}

TEST(Base64Decode, SkipsWhiteSpaceControlAndHighBytes) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"YWJj", "abc"},
      {" Y W\nJ\tj\r\n", "abc"},
      {"Y\nWJjYWJj YQ==", "abcabca"},
      {std::string("\x01Y\x1fWJ\0j", 7), "abc"},
      {"YWJj\x80\xff\xc3\xa9ZGVm", "abcdef"},
      {"", ""},
      {" \n\t", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      // "=" in the first two places is worth 0 and ends nothing.
      {"==JjYQ==", std::string("\x00\x02\x63", 3) + "a"},
      // Everything after a padded group is ignored, however foreign.
      {"YQ==YWJj", "a"},
      {"YWI=ZZZZ", "ab"},
      {"YQ==*!x", "a"},
      {"YWJjYQ=x=", "abca"},
  };
  for (const Case& c : cases) {
    const Decoded d = decode(c.text);
    EXPECT_EQ(d.error, "") << c.text;
    EXPECT_EQ(d.bytes, c.bytes) << c.text;
  }
}

// Bytes of groups completed before the fault are still delivered; a group cut short by an illegal
// character or by the end of the text yields nothing.
TEST(Base64Decode, ReportsIllegalCharactersAndIncompleteTexts) {
  struct Case {
    std::string text;
    std::string bytes;
    std::string error;
  };
  const std::string illegal = "MonadexException:base64:L:Illegal character '";
  const std::string incomplete = "MonadexException:base64:L:Input file incomplete.\n";
  const Case cases[] = {
      {"YW*j", "", illegal + "*' in input file.\n"},
      {"YWJj-", "abc", illegal + "-' in input file.\n"},
      {"YWJjYW\x7f", "abc", illegal + "\x7f' in input file.\n"},
      {"YWJj_ZGVm", "abc", illegal + "_' in input file.\n"},
      {"YW!j", "", illegal + "!' in input file.\n"},
      {"YWJjZ", "abc", incomplete},
      {"YWJjZG\n", "abc", incomplete},
      {"YWJjZGV", "abc", incomplete},
      {"Y", "", incomplete},
  };
  for (const Case& c : cases) {
    const Decoded d = decode(c.text);
    EXPECT_EQ(d.error, c.error) << c.text;
    EXPECT_EQ(d.bytes, c.bytes) << c.text;
  }
}

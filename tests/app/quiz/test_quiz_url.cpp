/*
 * Quiz URLs: the percent codec, how a URL is taken apart into language,
 * command and parameters, the anchor, and the whole error pages of the
 * dispatch.
 */
#include <gtest/gtest.h>

#include <string>

#include "quiz_url.h"
#include "support_quiz.h"

namespace {

// Decoding keeps "+" as it is and reads hex digits in either case. A missing or non-hex digit
// counts as 0: "%" at the end gives a NUL byte, "%zz" gives NUL and consumes both characters, and
// "%1z" gives 0x10.
TEST(QuizUrl, Decoding) {
  const struct {
    std::string encoded;
    std::string decoded;
  } cases[] = {
      {"%41%62c", "Abc"},
      {"a+b", "a+b"},
      {"a%20b", "a b"},
      {"%c3%a9%C3%A9", "\xc3\xa9\xc3\xa9"},
      {"%4", std::string("\x04", 1)},  /* fewer digits at the end */
      {"x%", std::string("x\0", 2)},   /* no digit at all */
      {"%zz!", std::string("\0!", 2)}, /* a digit that is none counts as 0 */
      {"%1z", std::string("\x10", 1)},
      {"%%41", "\x04"
               "1"}, /* "%%4" is one byte, then "1" */
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUrlComponent(c.encoded), c.decoded) << c.encoded;
}

// Letters, digits and "_.~-" pass through unchanged. Every other byte, NUL and bytes above 0x7f
// included, becomes "%" followed by two lowercase hex digits.
TEST(QuizUrl, EncodingLeavesOnlyUnreservedBytes) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"a b/c", "a%20b%2fc"},
      {"x=y?", "x%3dy%3f"},
      {"a&b#c:d", "a%26b%23c%3ad"},
      {"\xc3\xa9", "%c3%a9"},
      {"AZaz09_.~-", "AZaz09_.~-"},
      {"<\"'>", "%3c%22%27%3e"},
      {std::string("\0\x7f", 2), "%00%7f"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeUrlComponent(c.text), c.encoded) << c.text;

  // A round trip over all 256 byte values must give the bytes back unchanged.
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  EXPECT_EQ(DecodeUrlComponent(EncodeUrlComponent(every_byte)), every_byte);
}

/* "language|command|name=value;..." for the table below. */
std::string parsed(const std::string& url) {
  const QuizUrl quiz_url = ParseQuizUrl(url);
  std::string text = quiz_url.language + "|" + quiz_url.command + "|";
  for (const auto& param : quiz_url.params) text += param.first + "=" + param.second + ";";
  return text;
}

// Path segments after the command and trailing slashes are dropped. A repeated name keeps its
// first value, and a bare name gets an empty value. Empty pieces from "==" or "&&" are skipped. A
// second "?" or a "#" ends the query. Values are percent-decoded with "+" kept, and names are left
// undecoded. A URL without a command yields empty fields instead of failing.
TEST(QuizUrl, QueryRules) {
  const struct {
    const char* url;
    const char* parts;
  } cases[] = {
      {"quiz://spanish/choose", "spanish|choose|"},
      {"quiz://spanish/choose/", "spanish|choose|"},
      {"quiz://spanish/choose/more/", "spanish|choose|"},
      {"quiz://spanish/start?slug=a%20b", "spanish|start|slug=a b;"},
      {"quiz://spanish/start?slug=x&slug=y", "spanish|start|slug=x;"},
      {"quiz://spanish/start?slug=", "spanish|start|slug=;"},
      {"quiz://spanish/start?slug", "spanish|start|slug=;"},
      {"quiz://spanish/start?a==b", "spanish|start|a=b;"},
      {"quiz://spanish/start?a=b=c", "spanish|start|a=b;"},
      {"quiz://spanish/start?a=1&&b=2&", "spanish|start|a=1;b=2;"},
      {"quiz://spanish/start?a=1?b=2", "spanish|start|a=1;"},
      {"quiz://spanish/start?a=%3d%3f&b=2", "spanish|start|a==?;b=2;"},
      {"quiz://spanish/start?slug=x#y?z=1", "spanish|start|slug=x;"},
      {"quiz://spanish/start?a+b=c+d", "spanish|start|a+b=c+d;"},
      {"quiz://spanish/start?%41=1", "spanish|start|%41=1;"}, /* names are not decoded */
      {"quiz://spanish", "spanish||"},
      {"quiz://", "||"},
      {"quiz", "||"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.url), c.parts) << c.url;
}

// The anchor is the text between the first "#" and the next one, percent-decoded.
TEST(QuizUrl, Anchor) {
  const struct {
    const char* url;
    const char* anchor;
  } cases[] = {
      {"quiz://spanish/choose", ""},
      {"quiz://spanish/choose#a%20b#c", "a b"},
      {"quiz://spanish/choose?slug=x#top", "top"},
      {"quiz://spanish/choose#%c3%a9", "\xc3\xa9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(GetQuizUrlAnchor(c.url).utf8_str()), c.anchor) << c.url;
  }
}

/* The error pages, whole. */
TEST(QuizUrl, ErrorPages) {
  // The document has no quizzes, and its only image, 5, has an empty tags text; the error cases
  // below are built on both facts.
  const QuizFixture quiz(R"({"spanish": {"imagelist": {"images": {
      "5": {"form": "x", "lemma": "10001", "tags": "", "quiz_name": "q"}}}}})");
  // Served whole for an unknown command, including a command that differs only in case ("Choose"),
  // a missing command and a bare "quiz:".
  const std::string command_error =
      "<?xml version='1.0' encoding='utf-8' ?><html><body padding=\"10\" "
      "font-face=\"Open Sans\">An error occurred.</body></html>";
  // Pages for engine exceptions begin with this head, followed by the message, which is
  // HTML-escaped when it quotes the URL.
  const std::string exception_head =
      "<?xml version='1.0' encoding='utf-8' ?><html><body padding=\"10\" "
      "font-face=\"Open Sans\">An exception occurred.<br/>";
  const struct {
    const char* url;
    std::string page;
  } cases[] = {
      {"quiz://spanish/lookup", command_error},
      {"quiz://spanish/Choose", command_error},
      {"quiz://spanish", command_error},
      {"quiz://spanish/", command_error},
      {"quiz:", command_error},
      {"quiz://spanish/choose",
       exception_head + "Quizzes not found for Language 'spanish'.</body></html>"},
      {"quiz://latin/choose/",
       exception_head + "Quizzes not found for Language 'latin'.</body></html>"},
      /* Values from the URL in the message are escaped. */
      {"quiz://a<b>&\"c/choose",
       exception_head +
           "Quizzes not found for Language 'a&lt;b&gt;&amp;&quot;c'.</body></html>"},
      {"quiz://spanish/question?question_array=4%20V",
       exception_head + "imagelist['spanish']['images'] does not have id '4'</body></html>"},
      /* An empty tags text is no engine exception. */
      {"quiz://spanish/question?question_array=5%20V",
       "<?xml version='1.0' encoding='utf-8' ?><html><body padding=\"10\" "
       "font-face=\"Open Sans\">A system exception occurred.</body></html>"},
  };
  // Each page is compared as a whole, so any change to the error markup must be made here too.
  for (const auto& c : cases) EXPECT_EQ(quiz.page(c.url), c.page) << c.url;
}

}  // namespace

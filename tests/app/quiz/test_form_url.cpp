/*
 * The URL of a submitted form: names in byte order, names and values
 * percent-encoded, no "?" without controls.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "form_url.h"

namespace {

typedef std::map<std::string, std::string> Values;

TEST(FormUrl, NamesInByteOrderEncodedAndJoined) {
  struct Case {
    Values values;
    const char* action;
    const char* url;
  } const cases[] = {
      /* "B" sorts before "a"; the blank is encoded. */
      {{{"a", "1"}, {"B", "x y"}}, "A", "A?B=x%20y&a=1"},
      {{}, "quiz://spanish/choose", "quiz://spanish/choose"},
      {{{"choice", ""}}, "quiz://spanish/answer", "quiz://spanish/answer?choice="},
      /* Values cannot cut the query or the URL. */
      {{{"q", "a&b=c#d?e"}}, "x", "x?q=a%26b%3dc%23d%3fe"},
      {{{"n\xc3\xa9", "\xc3\xa9/\t\n"}}, "x", "x?n%c3%a9=%c3%a9%2f%09%0a"},
      {{{"z", "1"}, {"_", "2"}, {"Z", "3"}, {"0", "4"}}, "a", "a?0=4&Z=3&_=2&z=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeFormUrl(c.values, c.action), c.url) << c.url;
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support_base64.h"
#include "tql_script.h"

namespace {

/* Texts that must come back from the script as they went in: quotes,
 * backslashes, the word GO, comment markers, escapes the scanner knows,
 * line breaks and UTF-8. */
TEST(TqlScript, StringLiteralsKeepEveryText) {
  const std::string texts[] = {"",
                               "plain",
                               "a \"quoted\" word",
                               "back\\slash",
                               "\\\"",
                               "ends with \\",
                               "GO",
                               "x GO y",
                               "// not a comment",
                               "/* nor this */",
                               "\\x41\\101\\n\\t",
                               "line\nbreak\r\ttab",
                               "¿Qué tal? ñandú",
                               "{\"spanish\":{\"strings\":{\"V\":\"Verb\"}}}",
                               "'single'"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::string script = "[db\n  json := " + tqlStringLiteral(text) + ";\n]\nGO\n";
    const auto assignments = scriptStringAssignments(script);
    ASSERT_EQ(assignments.size(), 1u);
    EXPECT_EQ(assignments[0].first, "json");
    EXPECT_EQ(assignments[0].second, text);
  }
}

/* The reading side undoes the escapes as the TQL scanner does. */
TEST(TqlScript, ReadsEscapesAsTheScannerDoes) {
  const struct {
    const char* literal;
    const char* value;
  } cases[] = {
      {"\"a\\x41b\"", "aAb"}, {"\"a\\101b\"", "aAb"},         {"\"\\q\\e\"", "\\q\\e"},
      {"\"\\1234\"", "S4"},   {"\"\\x414\"", "A4"},           {"\"\\X41\"", "\\X41"},
      {"\"\\400\"", "\\400"}, {"\"\\n\\t\\?\\'\"", "\n\t?'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    const auto assignments = scriptStringAssignments(std::string("x := ") + c.literal + ";");
    ASSERT_EQ(assignments.size(), 1u);
    EXPECT_EQ(assignments[0].second, c.value);
  }
}

/* One db object, then one image object per picture in the given order;
 * each on a monad of its own; the picture bytes come back from base64. */
TEST(TqlScript, OneDbObjectAndOneImagePerPicture) {
  const std::vector<StoredPicture> pictures = {{"a.png", std::string("\x89PNG\0\1\2", 7)},
                                               {"b.png@2x", std::string(300, '\xff')}};
  const std::string script =
      makeDatabaseScript("spanish", "Edition", "{\"spanish\":{}}", pictures);
  const auto assignments = scriptStringAssignments(script);
  const std::vector<std::string> names = {"dbname",    "editionname", "json",     "imagename",
                                          "imagedata", "imagename",   "imagedata"};
  ASSERT_EQ(assignments.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(assignments[i].first, names[i]);
  EXPECT_EQ(assignments[2].second, "{\"spanish\":{}}");
  EXPECT_EQ(assignments[3].second, "a.png");
  EXPECT_EQ(decodedBase64(assignments[4].second), pictures[0].bytes);
  EXPECT_EQ(assignments[5].second, "b.png@2x");
  EXPECT_EQ(decodedBase64(assignments[6].second), pictures[1].bytes);
  for (const char* monads :
       {"MONADS = { 1 }\n[db", "MONADS = { 2 }\n[image", "MONADS = { 3 }\n[image"}) {
    EXPECT_NE(script.find(monads), std::string::npos) << monads;
  }
  EXPECT_LT(script.find("BEGIN TRANSACTION GO"), script.find("[db\n  dbname :="));
  const std::string last = "COMMIT TRANSACTION GO\n";
  EXPECT_EQ(script.substr(script.size() - last.size()), last);
}

}  // namespace

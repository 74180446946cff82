#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "source_text.h"
#include "support_data.h"

namespace {

/* Every file under the folder by its path inside it. */
std::map<std::string, std::string> filesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), folder).string()] =
          readFile(entry.path().string());
    }
  }
  return files;
}

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

/* Builds the pictures, the language data, the chime and the help book into
 * a new folder, as the build does. */
std::string buildAll() {
  const std::string out = makeTemporaryFolder();
  run(std::string(DRAW_PICTURES) + " " + OPEN_SANS_BOLD + " " + out + "/pictures");
  run(std::string(MAKE_SPANISH_DATA) + " " + spanishSourcesFolder() + " " + out +
      "/pictures " + out + "/data");
  run(std::string(MAKE_CHIME) + " " + out + "/correct_answer.wav");
  run(std::string(MAKE_HELP_BOOK) + " " + MORPHODRILL_DATA_DIR "/help " + out +
      "/Users-Guide.htb");
  return out;
}

/* Two builds give the same bytes, file by file. */
TEST(Reproducible, TwoBuildsAreIdentical) {
  const std::string first = buildAll();
  const std::string second = buildAll();
  const auto a = filesIn(first);
  const auto b = filesIn(second);
  /* every picture, the document, the script, the form listing, the chime and the book */
  EXPECT_EQ(a.size(), spanishSources().pictures.size() + 3 + 2);
  ASSERT_EQ(a.size(), b.size());
  for (const auto& file : a) {
    const auto other = b.find(file.first);
    ASSERT_NE(other, b.end()) << file.first;
    EXPECT_TRUE(file.second == other->second) << file.first << " differs";
  }
  std::filesystem::remove_all(first);
  std::filesystem::remove_all(second);
}

}  // namespace

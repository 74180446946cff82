/*
 * The bundled database as the build stages it, read by the program: it
 * opens from the staged data root under the built-in key, its pictures
 * are PNG files, and every tag of every image describes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "language_config.h"
#include "mrd_app_state.h"
#include "mrd_env.h"
#include "support_base64.h"
#include "tag_strings.h"

namespace {

// The state is made once for the whole suite, not once per test, so every test reads the same
// language environment. SetUpTestSuite sets the program directory to the staged bin folder before
// it makes MRDEnv.
class BundledDatabase : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_state = new MRDAppState();
    s_state->m_programDir = MORPHODRILL_STAGE_DIR "/bin";
    s_state->m_mrdEnv.reset(new MRDEnv());
  }
  static void TearDownTestSuite() { delete s_state; }

  // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite, and null
  // outside those two calls.
  static MRDAppState* s_state;
};

MRDAppState* BundledDatabase::s_state = nullptr;

TEST_F(BundledDatabase, TheFrontPageForms) {
  const struct {
    const char* id;
    const char* form;
    const char* description;
  } cases[] = {
      {"2223", "yo", "Subject pronoun, first person, singular"},
      {"1578", "tú", "Subject pronoun, second person, singular"},
      {"288", "ella", "Subject pronoun, third person, singular, feminine"},
      {"2418", "nosotros", "Subject pronoun, first person, plural, masculine"},
  };
  for (const auto& c : cases) {
    // Only the first tag of each image is compared with the expected description.
    EXPECT_EQ(getImageText("spanish", c.id), c.form);
    EXPECT_EQ(describeTags("spanish", getImageTagList("spanish", c.id).at(0)), c.description);
  }
  // Ids 10000 and 10001 also go through getImageText: 10000 gives "?", 10001 gives the form "yo",
  // and getLemmaGloss gives "I" for it.
  EXPECT_EQ(getImageText("spanish", "10000"), "?");
  EXPECT_EQ(getImageText("spanish", "10001"), "yo");
  EXPECT_EQ(getLemmaGloss("spanish", "10001"), "I");
}

TEST_F(BundledDatabase, EveryTagOfEveryImageDescribes) {
  size_t tags = 0;
  for (const std::string& id : getImageIds("spanish")) {
    for (const std::string& tag : getImageTagList("spanish", id)) {
      EXPECT_NE(describeTags("spanish", tag), "") << id << " " << tag;
      // Every stored tag must already be in normalized form, so normalizeTag returns it unchanged.
      EXPECT_EQ(normalizeTag("spanish", tag), tag);
      ++tags;
    }
  }
  // The lower bound stops an empty database from passing because its loops never run.
  EXPECT_GT(tags, 1000u);
}

TEST_F(BundledDatabase, EveryListedPictureIsAPNGFile) {
  std::ifstream list(MORPHODRILL_DATA_DIR "/spanish/pictures.tsv");
  std::string name;
  size_t pictures = 0;
  while (std::getline(list, name)) {
    // Blank lines and lines starting with '#' in the picture list are skipped, not looked up.
    if (name.empty() || name[0] == '#') continue;
    // The first eight decoded bytes are compared with the PNG file signature; the name is printed
    // when they differ.
    EXPECT_EQ(decodedBase64(loadImageData(name)).substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    ++pictures;
  }
  // As above, a count of zero would mean an empty or missing list file.
  EXPECT_GT(pictures, 10u);
}

}  // namespace

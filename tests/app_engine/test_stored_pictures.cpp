/*
 * Stored pictures through "imgfs:", fetched from language databases that
 * the database builder makes through the real engine: each is read as
 * the type its name chooses and served readable, once per run; pictures
 * the database lacks are null; and every picture of the bundled database
 * is served as a PNG file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "database_builder.h"
#include "database_key.h"
#include "language_state.h"
#include "mrd_env.h"
#include "support_imgfs.h"
#include "support_language.h"
#include "support_tql_run.h"
#include "tql_script.h"

namespace {

const char kDocument[] = R"({"spanish": {"imagelist": {"images": {}}}})";

class StoredPictures : public ::testing::Test {
protected:
  StoredPictures() { registerImageHandlers(); }

  /* A database of the pictures, opened as the edition database. */
  void openDatabase(const std::vector<StoredPicture>& pictures) {
    std::string error;
    {
      CapturedStandardStreams quiet;
      ASSERT_TRUE(buildLanguageDatabase(
          makeDatabaseScript("spanish", "Test edition", kDocument, pictures),
          m_root.databasePath(), kDefaultDatabaseKey, error))
          << error;
    }
    ASSERT_NE(m_root.open().getImageList("spanish"), nullptr);
  }

  wxFSFile* open(const std::string& name) {
    return m_fs.OpenFile(wxString::FromUTF8("imgfs:" + name));
  }

  TestDataRoot m_root;
  wxFileSystem m_fs;
};

TEST_F(StoredPictures, ReadAsTheNameSaysAndServedOnce) {
  const struct {
    const char* name;
    wxBitmapType storedAs;
    bool served;
  } cases[] = {
      {"db-emblem.png", wxBITMAP_TYPE_PNG, true},
      {"db-photo.jpg", wxBITMAP_TYPE_JPEG, true},
      {"db-icon.bmp", wxBITMAP_TYPE_BMP, true},
      {"db-TROPHY.PNG", wxBITMAP_TYPE_PNG, true},
      {"db-button.png@2x", wxBITMAP_TYPE_PNG, true},
      {"db-anim.gif", wxBITMAP_TYPE_GIF, false},
      {"db-photo.jpeg", wxBITMAP_TYPE_JPEG, false},
      {"db-icon.png", wxBITMAP_TYPE_BMP, false},
  };
  std::vector<StoredPicture> pictures;
  for (const auto& c : cases) {
    pictures.push_back({c.name, pictureFile(c.storedAs)});
  }
  openDatabase(pictures);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountingLog log;
    wxFSFile* file = open(c.name);
    EXPECT_EQ(log.messages(), 0);
    EXPECT_TRUE(isServedImage(c.name));
    EXPECT_EQ(file != nullptr, c.served);
    EXPECT_EQ(isSamplePicture(readPicture(file, storedPictureType(c.name)), c.storedAs),
              c.served);
  }

  /* Without the database the pictures are still served: from memory. */
  std::remove(m_root.databasePath().c_str());
  ASSERT_EQ(m_root.open().getImageList("spanish"), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wxFSFile* file = open(c.name);
    EXPECT_EQ(isSamplePicture(readPicture(file, storedPictureType(c.name)), c.storedAs),
              c.served);
  }
}

TEST_F(StoredPictures, PicturesTheDatabaseLacksAreNull) {
  openDatabase({{"db-trophy.png", pictureFile(wxBITMAP_TYPE_PNG)}});
  for (const char* name :
       {"db-trophy.png@2x", "db-TROPHY.png", "db-trophy", "db-trophy.png'"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open(name), nullptr);
    EXPECT_FALSE(isServedImage(name));
  }
}

TEST(BundledPictures, EveryListedPictureIsServedAsAPNGFile) {
  LanguageState state;
  state.m_programDir = MORPHODRILL_STAGE_DIR "/bin";
  state.m_mrdEnv.reset(new MRDEnv());
  registerImageHandlers();
  wxFileSystem fs;
  std::ifstream list(MORPHODRILL_DATA_DIR "/spanish/pictures.tsv");
  std::string name;
  size_t pictures = 0;
  while (std::getline(list, name)) {
    if (name.empty() || name[0] == '#') continue;
    wxFSFile* file = fs.OpenFile(wxString::FromUTF8("imgfs:" + name));
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(file->GetLocation(), wxString::FromUTF8("memory:" + name));
    EXPECT_TRUE(readPicture(file, wxBITMAP_TYPE_PNG).IsOk()) << name;
    ++pictures;
  }
  EXPECT_GT(pictures, 10u);
}

}  // namespace

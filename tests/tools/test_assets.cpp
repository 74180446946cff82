/*
 * Checks the built and staged assets against what the program uses. Pictures are checked by the
 * size in their PNG header and by decoding them with the toolkit; the help book is opened with the
 * toolkit's help data; the chime's WAV header and samples are checked; and the fonts and licences
 * must be present. Files are read into strings with readFile, and two helpers read unsigned
 * integers from those strings at given byte offsets. The Toolkit fixture initialises the toolkit
 * once per suite and registers the PNG and archive handlers that the picture and help tests rely
 * on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpdata.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "source_text.h"
#include "support_data.h"

namespace {

// Each byte goes through unsigned char so that bytes of 0x80 and up do not sign-extend: 00 00 01
// 2C gives 300. The caller must make sure four bytes exist at `at`.
uint32_t bigEndian(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Builds the value from the highest byte down; `count` is 1 to 4. For example, bytes 44 AC 00 00
// give 0xAC44 = 44100.
uint32_t littleEndian(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

/* The toolkit, for reading pictures and the help book as the program will. */
class Toolkit : public ::testing::Test {
protected:
  // Set up at suite level, so the toolkit starts once for all of this fixture's tests, before any
  // handler is added.
  static void SetUpTestSuite() {
    s_initializer = new wxInitializer();
    ASSERT_TRUE(s_initializer->IsOk());
    wxImage::AddHandler(new wxPNGHandler);
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
  }
  static void TearDownTestSuite() {
    delete s_initializer;
    s_initializer = nullptr;
  }
  static wxInitializer* s_initializer;
};

wxInitializer* Toolkit::s_initializer = nullptr;

/* Every picture the program asks for decodes as a PNG image of the size its
 * place on the screen expects; "@2x" pictures have twice the pixels. */
TEST_F(Toolkit, PicturesDecodeAtTheirSizes) {
  const struct {
    const char* name;
    int width;
    int height;
  } sizes[] = {{"toolbar_background.png", 16, 44},
               {"left_arrow.png", 32, 32},
               {"right_arrow.png", 32, 32},
               {"home.png", 32, 32},
               {"nunio.png", 32, 32},
               {"toolbar_program_icon.png", 32, 32},
               {"Button-Spanish.png", 200, 60},
               {"trophy.png", 96, 96},
               {"Portrait-1.png", 64, 64},
               {"Portrait-2.png", 64, 64},
               {"Portrait-3.png", 64, 64},
               {"Portrait-4.png", 64, 64}};
  // Only names the Spanish sources list are checked, at each scale. The final count must equal
  // that list's size, so a required picture missing from this table leaves the count short.
  const std::string folder = MORPHODRILL_GENERATED_DIR "/pictures/";
  size_t checked = 0;
  for (const auto& picture : sizes) {
    for (const int scale : {1, 2}) {
      const std::string name = std::string(picture.name) + (scale == 2 ? "@2x" : "");
      bool wanted = false;
      for (const std::string& required : spanishSources().pictures)
        wanted = wanted || required == name;
      if (!wanted) continue;
      SCOPED_TRACE(name);
      const std::string png = readFile(folder + name);
      // A PNG starts with an 8-byte signature and then the IHDR chunk, which holds width and
      // height big-endian at offsets 16 and 20, so 24 bytes are needed.
      ASSERT_GT(png.size(), 24u);
      EXPECT_EQ(bigEndian(png, 16), static_cast<uint32_t>(picture.width * scale));
      EXPECT_EQ(bigEndian(png, 20), static_cast<uint32_t>(picture.height * scale));
      wxMemoryInputStream stream(png.data(), png.size());
      wxImage image;
      ASSERT_TRUE(image.LoadFile(stream, wxBITMAP_TYPE_PNG));
      EXPECT_EQ(image.GetWidth(), picture.width * scale);
      ++checked;
    }
  }
  EXPECT_EQ(checked, spanishSources().pictures.size());
}

/* The help book opens in the toolkit's help data with its title, start page,
 * contents and index, and every page of the contents is in the book. */
TEST_F(Toolkit, HelpBookOpens) {
  const std::string book = MORPHODRILL_STAGE_DIR "/doc/Users-Guide.htb";
  wxHtmlHelpData data;
  ASSERT_TRUE(data.AddBook(wxString::FromUTF8(book)));
  ASSERT_EQ(data.GetBookRecArray().size(), 1u);
  EXPECT_EQ(data.GetBookRecArray()[0].GetTitle(), "Morphodrill User's Guide");
  EXPECT_EQ(data.GetBookRecArray()[0].GetStart(), "index.html");
  EXPECT_GE(data.GetIndexArray().size(), 10u);
  const wxHtmlHelpDataItems& contents = data.GetContentsArray();
  ASSERT_GE(contents.size(), 8u);
  wxFileSystem files;
  for (size_t i = 0; i < contents.size(); ++i) {
    // A contents path is the book, '#', "zip:" and the page, perhaps followed by '#' and an
    // anchor. When the last '#' part does not start with "zip:", it is an anchor and is cut:
    // book.htb#zip:a.html#top becomes book.htb#zip:a.html.
    wxString page = contents[i].GetFullPath(); /* book.htb#zip:page.html, perhaps #anchor */
    if (!page.AfterLast('#').StartsWith("zip:")) page = page.BeforeLast('#');
    SCOPED_TRACE(std::string(page.utf8_str()));
    std::unique_ptr<wxFSFile> file(files.OpenFile(page));
    ASSERT_NE(file, nullptr);
    wxInputStream* stream = file->GetStream();
    // Reads up to 511 bytes and leaves a zero at the end so the buffer ends as a C string; only
    // this head is searched for the heading.
    char head[512] = {};
    stream->Read(head, sizeof(head) - 1);
    EXPECT_NE(std::string(head).find("<h1>"), std::string::npos);
  }
}

/* The chime: a PCM WAV file, mono, 16 bits at 44100 Hz, under a second,
 * loud enough, and silent at both ends so it does not click. */
TEST(Assets, ChimeIsAShortCleanWav) {
  const std::string wav = readFile(MORPHODRILL_STAGE_DIR "/art/correct_answer.wav");
  // Expects the plain 44-byte header: RIFF size at 4 is the file size minus 8; format, channels,
  // rate and bits sit at 20, 22, 24 and 34; the data chunk starts at 36 with its length at 40. A
  // file with any other chunk before the data fails.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(littleEndian(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(littleEndian(wav, 20, 2), 1u); /* PCM */
  EXPECT_EQ(littleEndian(wav, 22, 2), 1u); /* mono */
  EXPECT_EQ(littleEndian(wav, 24, 4), 44100u);
  EXPECT_EQ(littleEndian(wav, 34, 2), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  const uint32_t bytes = littleEndian(wav, 40, 4);
  ASSERT_EQ(bytes, wav.size() - 44);
  // Samples are 16-bit mono, so bytes / 2 of them, which must lie between 22050 and 44100: half a
  // second to one second.
  const size_t samples = bytes / 2;
  EXPECT_GT(samples, 44100u / 2);
  EXPECT_LT(samples, 44100u);
  int peak = 0;
  for (size_t i = 0; i < samples; ++i) {
    // Each sample is read unsigned and then taken as int16_t to get its sign. The peak must be
    // over a third of full scale and below 32767, and the first and last samples within 100 of
    // zero.
    peak = std::max(
        peak,
        std::abs(static_cast<int>(static_cast<int16_t>(littleEndian(wav, 44 + 2 * i, 2)))));
  }
  EXPECT_GT(peak, 32767 / 3);
  EXPECT_LT(peak, 32767);
  EXPECT_LT(std::abs(static_cast<int16_t>(littleEndian(wav, 44, 2))), 100);
  EXPECT_LT(std::abs(static_cast<int16_t>(littleEndian(wav, wav.size() - 2, 2))), 100);
}

/* The fonts the program opens by name, each with its licence. */
TEST(Assets, FontsAreStagedWithTheirLicences) {
  for (const char* file :
       {"SILEOT.ttf", "GentiumPlus-R.ttf", "OpenSans-Regular.ttf", "OpenSans-Bold.ttf",
        "LICENSE-SILEOT.txt", "LICENSE-GentiumPlus.txt", "LICENSE-OpenSans.txt",
        "LICENSE-Apache-2.0.txt"}) {
    const std::string bytes = readFile(std::string(MORPHODRILL_STAGE_DIR "/font/") + file);
    // Only a size over 1000 bytes is checked, not the content.
    EXPECT_GT(bytes.size(), 1000u) << file;
  }
}

}  // namespace

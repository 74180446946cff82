/*
 * The program directory, the data root and the folders below it: the
 * executable's path decides, the command line and PATH stand in when the
 * system gives none, and every path is "/"-separated and normalised.
 */
#include <gtest/gtest.h>

#include <wx/filename.h>

#include <string>

#include "language_state.h"
#include "mrd_env.h"
#include "program_dir.h"
#include "support_temp_folder.h"

namespace {

/* A folder holding tool/prog and other/, for the fallbacks. */
class ProgramTree {
public:
  ProgramTree() {
    writeWholeFile(m_folder.file("prog"), "");
    wxFileName::Mkdir(wxString::FromUTF8(m_folder.file("tool")));
    wxFileName::Mkdir(wxString::FromUTF8(m_folder.file("other")));
    writeWholeFile(m_folder.file("tool/prog"), "");
  }
  wxString root() const { return wxString::FromUTF8(m_folder.path()); }
  wxString at(const std::string& name) const {
    return wxString::FromUTF8(m_folder.file(name));
  }

private:
  TempFolder m_folder;
};

TEST(ProgramDir, TheExecutablePathDecidesThenTheCommandLine) {
  const ProgramTree tree;
  struct Case {
    ProgramDirClues clues;
    wxString dir;
  };
  const Case cases[] = {
      /* The system's answer wins over everything else. */
      {{"/opt/morphodrill/bin/morphodrill", tree.at("tool/prog"), "/", tree.at("tool")},
       "/opt/morphodrill/bin"},
      {{"/prog", "", "", ""}, "/"},
      /* Without it: an absolute first word, whether or not it exists. */
      {{"", "/usr/local/bin/morphodrill", "/", ""}, "/usr/local/bin"},
      /* A relative word below the working directory, when the file is there. */
      {{"", "tool/prog", tree.root(), ""}, tree.at("tool")},
      {{"", "prog", tree.root(), tree.at("tool")}, tree.root()},
      /* Not there: the first directory along PATH that has it. */
      {{"", "prog", tree.at("other"), tree.at("other") + ":" + tree.at("tool")},
       tree.at("tool")},
      {{"", "prog", tree.at("other"), "::" + tree.at("tool") + ":"}, tree.at("tool")},
      /* Nowhere. */
      {{"", "prog", tree.at("other"), tree.at("other")}, ""},
      {{"", "", tree.root(), tree.at("tool")}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findProgramDir(c.clues), c.dir)
        << c.clues.executablePath << " | " << c.clues.argv0 << " | " << c.clues.workingDir;
  }
}

TEST(ProgramDir, TheDataRootIsTheNormalisedParent) {
  const struct {
    const char* program_dir;
    const char* data_root;
  } cases[] = {
      {"/opt/morphodrill/bin", "/opt/morphodrill/"},
      {"/opt/morphodrill/bin/", "/opt/morphodrill/"},
      {"/opt/./morphodrill/tools/../bin", "/opt/morphodrill/"},
      {"/bin", "/"},
      {"/", "/"},
      {"", "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dataRootOf(c.program_dir), c.data_root) << c.program_dir;
  }
}

TEST(ProgramDir, ThisProcessIsFoundWhereItsExecutableLies) {
  const wxString dir = locateProgramDir();
  EXPECT_TRUE(wxFileName::FileExists(dir + "/app_language_tests")) << dir;
}

TEST(ProgramDir, FoldersFollowTheCurrentState) {
  EXPECT_EQ(GetDataRoot(), "/");
  {
    LanguageState state;
    state.m_programDir = wxString::FromUTF8("/opt/Morphodrill Español/bin");
    EXPECT_EQ(GetDataRoot(), "/opt/Morphodrill Español/");
    EXPECT_EQ(GetDocDir(), wxString::FromUTF8("/opt/Morphodrill Español/doc/"));
    EXPECT_EQ(MRDEnv::getDatabasePath("spanish"), "/opt/Morphodrill Español/db/spanish");
  }
  EXPECT_EQ(LanguageState::GetCurrent(), nullptr);
  EXPECT_EQ(GetDocDir(), "/doc/");
}

}  // namespace

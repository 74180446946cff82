/*
 * Finding the program directory (program_dir.h).
 */
#include "program_dir.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace {

/* Everything before the last "/"; the root for a file in the root. */
wxString directoryOf(const wxString& path) {
  // Searches backwards for the last slash: "/usr/bin/app" gives "/usr/bin", "/app" gives "/", and
  // a bare name without a slash gives "".
  const int slash = path.Find('/', true);
  if (slash == wxNOT_FOUND) return wxString();
  if (slash == 0) return "/";
  return path.Left(slash);
}

}  // namespace

wxString findProgramDir(const ProgramDirClues& clues) {
  // An absolute executable path decides at once; argv0 is only consulted when the system gave no
  // path or a relative one.
  if (clues.executablePath.StartsWith("/")) return directoryOf(clues.executablePath);
  const wxString& word = clues.argv0;
  if (word.empty()) return wxString();
  if (word.StartsWith("/")) return directoryOf(word);

  wxString candidate = clues.workingDir;
  if (!candidate.EndsWith("/")) candidate += "/";
  candidate += word;
  if (wxFileName::FileExists(candidate)) return directoryOf(candidate);

  wxPathList directories;
  // wxTOKEN_STRTOK drops empty tokens, so "::" in PATH adds no empty directory;
  // FindAbsoluteValidPath answers "" when no directory holds the word, which directoryOf turns
  // into "".
  directories.Add(wxStringTokenize(clues.searchPath, ":", wxTOKEN_STRTOK));
  return directoryOf(directories.FindAbsoluteValidPath(word));
}

wxString locateProgramDir() {
  ProgramDirClues clues;
  clues.executablePath = wxStandardPaths::Get().GetExecutablePath();
  const wxAppConsole* app = wxAppConsole::GetInstance();
  if (app != nullptr && app->argc > 0) clues.argv0 = app->argv[0];
  clues.workingDir = wxGetCwd();
  wxGetEnv("PATH", &clues.searchPath);
  return findProgramDir(clues);
}

wxString dataRootOf(const wxString& program_dir) {
  // "/opt/x/bin" becomes "/opt/x/bin/../", which Normalize folds to "/opt/x/", kept with its
  // trailing separator.
  wxFileName root = wxFileName::DirName(program_dir + "/../", wxPATH_UNIX);
  root.Normalize(wxPATH_NORM_DOTS, wxString(), wxPATH_UNIX);
  return root.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR, wxPATH_UNIX);
}

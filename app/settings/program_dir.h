/*
 * The program directory and the data root beside it.
 *
 * The program finds its data relative to its own executable: the
 * database, fonts, help book and sound lie in db/, font/, doc/ and art/
 * under the data root, the parent of the program directory (the staged
 * tree is stage/bin/ beside stage/db/ and the others).  The executable's
 * own path, as the system reports it, decides; only when the system does
 * not say does the program reason from its first command-line word: an
 * absolute path, else that word below the working directory, else the
 * first match along PATH.
 *
 * Paths use "/" alone.  The data root is normalised ("bin/.." folded) and
 * ends in "/"; a program directory that cannot be found is empty, and its
 * data root is "/", where every later file access fails in its own place.
 */
#ifndef PROGRAM_DIR_H
#define PROGRAM_DIR_H

#include <wx/string.h>

/* What the process knows of where it was started from. */
struct ProgramDirClues {
  wxString executablePath; /* the system's answer; empty when it has none */
  wxString argv0;          /* the first command-line word */
  wxString workingDir;     /* the current working directory */
  wxString searchPath;     /* the PATH variable, directories joined by ":" */
};

/* The directory of the executable, without a trailing "/"; empty when no
 * clue leads to a file. */
wxString findProgramDir(const ProgramDirClues& clues);

/* findProgramDir of this process: wxStandardPaths::GetExecutablePath, the
 * application's first argument (when there is an application object), the
 * working directory and PATH. */
wxString locateProgramDir();

/* The parent of the program directory, normalised, ending in "/". */
wxString dataRootOf(const wxString& program_dir);

#endif

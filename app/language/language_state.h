/*
 * LanguageState: the language environment the program runs on and the
 * program directory under whose data root its database lies.
 *
 * The application's state (mrd_app_state.h) is a LanguageState and makes
 * itself current for its whole life; tests construct one of their own.
 * Destroying it deletes the environment.  While none is current the
 * accessors answer as before start-up: no language environment, an empty
 * program directory (data root "/").
 */
#ifndef LANGUAGE_STATE_H
#define LANGUAGE_STATE_H

#include <memory>
#include <string>

#include <wx/string.h>

#include "current_instance.h"

class MRDEnv;

class LanguageState : public CurrentInstance<LanguageState> {
public:
  LanguageState();
  ~LanguageState();

  /* The directory of the executable, without a trailing "/"; empty when it
   * could not be found (program_dir.h). */
  wxString m_programDir;

  /* The language environment; made during start-up, deleted at shut-down
   * before the fonts are released. */
  std::unique_ptr<MRDEnv> m_mrdEnv;
};

/* The current language environment; null before start-up has made it. */
MRDEnv* CurrentMRDEnv();

/* The data root of the current state: the program directory's parent,
 * normalised, ending in "/", as UTF-8. */
std::string GetDataRoot();

/* The documentation folder: the data root + "doc/". */
wxString GetDocDir();

#endif

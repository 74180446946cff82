/*
 * MRDEnv: the program's one gateway to the language database.
 *
 * At start-up it opens the edition database, "spanish" in the data root's
 * db/ folder, through the engine, reads the database's name and its
 * configuration document (the db object's json feature) and keeps both
 * for the whole run; afterwards it answers section lookups in that
 * document and fetches stored pictures (base64 text of the image objects)
 * by name.  The application state owns the one instance; every other user
 * reaches it through MRDApp::GetMRDEnv.
 *
 * Databases are kept under the name the database reports about itself
 * (its db object's dbname), not under the file's name; lookups go to the
 * one stored under "spanish".  A database that cannot be opened, lacks a
 * db object or holds a document that does not parse is not kept: the
 * instance then holds nothing, pictures come back empty and section
 * lookups null.  The engine writes its own error messages to the standard
 * output; MRDEnv reports nothing itself.
 *
 * Picture names go into the query text only when they are made of
 * [A-Za-z0-9._@-] and are 1 to 128 characters long; any other name is
 * answered with the empty text without a query, so no name can change
 * what the query does.
 *
 * All text here is UTF-8; paths that arrive as wide strings are converted
 * first.  The document's nodes belong to MRDEnv: callers get pointers that
 * stay valid while it lives.
 */
#ifndef MRD_ENV_H
#define MRD_ENV_H

#include <map>
#include <memory>
#include <string>

#include <wx/string.h>

#include "monadex/foundation/json.h"
#include "monadex/tql/monadex_environment.h"

/* The name of the database the program works with. */
extern const char kEditionDatabase[]; /* "spanish" */

class MRDEnv {
public:
  /* Opens the edition database (openEditionDatabase). */
  MRDEnv();
  /* Closes every database and deletes every document. */
  ~MRDEnv();

  MRDEnv(const MRDEnv&) = delete;
  MRDEnv& operator=(const MRDEnv&) = delete;

  void openEditionDatabase();

  /* The data root + "db/" + the name. */
  static std::string getDatabasePath(const std::string& name);

  /* Opens the database at the path with the database key and keeps it and
   * its document when everything succeeds; see the file's comment. */
  void addDatabase(const wxString& path);

  /* Keeps the environment and the document under the name, replacing (and
   * releasing) what was kept under it before.  The environment may be null
   * for a document read elsewhere. */
  void storeDatabase(const std::string& name, std::unique_ptr<MonadexEnv> environment,
                     std::unique_ptr<JSONValue> document);

  /* Keeps a stored picture read elsewhere (its base64 text) under its
   * name; getImageData answers it before asking any database. */
  void storePicture(const std::string& image_name, const std::string& base64);

  /* Runs the text (results not printed, errors reported by the engine);
   * true when it compiled and ran.  False for a null environment. */
  static bool executeQuery(MonadexEnv* environment, const std::string& text);

  /* The stored picture of that name as base64 text (a kept one first);
   * empty when there is no such picture, no database, or the name is not
   * a picture name. */
  std::string getImageData(const std::string& image_name);

  /* document[language][section] of the edition database's document, or
   * null.  Not the caller's. */
  /* Whether the edition database's document is kept: false when start-up
   * could not open the database or read its document. */
  bool hasEditionDocument() const;

  const JSONValue* getLanguageSection(const std::string& language,
                                      const std::string& section) const;
  const JSONValue* getImageList(const std::string& language) const;
  const JSONValue* getQuizzes(const std::string& language) const;
  const JSONValue* getStrings(const std::string& language) const;
  const JSONValue* getTagStructure(const std::string& language) const;

private:
  std::map<std::string, std::unique_ptr<MonadexEnv>> m_environments;
  std::map<std::string, std::unique_ptr<JSONValue>> m_documents;
  std::map<std::string, std::string> m_pictures;
};

/* Whether the name may be put into a picture query: 1 to 128 characters,
 * each a letter, a digit, '.', '_', '@' or '-'. */
bool isValidImageName(const std::string& image_name);

/* getImageData of the application's MRDEnv.  Raises MonadexException
 * ("MonadexException:mrdenv:379:MRDEnv not found for filename: " + name)
 * when the application has none. */
std::string loadImageData(const std::string& image_name);

#endif

/*
 * The language environment (mrd_env.h).
 */
#include "mrd_env.h"

#include "database_key.h"
#include "language_state.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/tql/monadex_environment.h"

// The edition's environment and document are stored under this name. getImageData and every
// document lookup read only this entry.
const char kEditionDatabase[] = "spanish";

namespace {

// Only feature 0 (dbname) is read from the result, and it becomes the key under which the database
// is stored.
const char kDatabaseNameQuery[] = "SELECT ALL OBJECTS WHERE [db GET dbname,editionname]GO";
const char kDocumentQuery[] = "SELECT ALL OBJECTS WHERE [db GET json]GO";

const size_t kMaxImageNameLength = 128;

/* Takes the last statement's sheaf and reads the first feature of the
 * first matched object of its first straw; false when there is no sheaf,
 * straw or matched object. */
bool takeFirstFeature(MonadexEnv& environment, std::string& text) {
  // The sheaf is taken over from the environment, and the unique_ptr frees it on every return
  // path.
  const std::unique_ptr<Sheaf> sheaf(environment.takeOverSheaf());
  if (!sheaf) return false;
  SheafConstIterator straws = sheaf->constIterator();
  if (!straws.hasNext()) return false;
  StrawConstIterator objects = straws.next()->constIterator();
  if (!objects.hasNext()) return false;
  text = objects.next()->getFeatureAsString(0);
  return true;
}

/* Runs a query that gets one feature and reads that feature of its first
 * object. */
bool queryFirstFeature(MonadexEnv& environment, const std::string& query, std::string& text) {
  return MRDEnv::executeQuery(&environment, query) && takeFirstFeature(environment, text);
}

bool isImageNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '.' || c == '_' || c == '@' || c == '-';
}

}  // namespace

// When any step of addDatabase fails, it returns without storing anything, and the maps stay
// empty.
MRDEnv::MRDEnv() { openEditionDatabase(); }

MRDEnv::~MRDEnv() = default;

void MRDEnv::openEditionDatabase() {
  addDatabase(wxString::FromUTF8(getDatabasePath(kEditionDatabase)));
}

std::string MRDEnv::getDatabasePath(const std::string& name) {
  // For a data root R, which ends in "/", this gives R + "db/" + name.
  return GetDataRoot() + "db/" + name;
}

void MRDEnv::addDatabase(const wxString& path) {
  const std::string file(path.utf8_str());
  std::unique_ptr<MonadexEnv> environment(
      new MonadexEnv(kOKConsole, kCSUTF8, "", "", readDatabaseKey(), file, kSQLite3));
  // On each early return the unique_ptr destroys the environment, so the database is stored only
  // when the connection, both queries and the parse all succeed.
  if (!environment->connectionOk()) return;

  std::string name;
  std::string json;
  if (!queryFirstFeature(*environment, kDatabaseNameQuery, name) ||
      !queryFirstFeature(*environment, kDocumentQuery, json)) {
    return;
  }
  JSONReader reader;
  bool parsed = false;
  std::unique_ptr<JSONValue> document(reader.parse(json, parsed));
  if (!parsed || !document) return;
  // The pair is stored under the name the database gives itself. Lookups find it only if that name
  // equals kEditionDatabase.
  storeDatabase(name, std::move(environment), std::move(document));
}

void MRDEnv::storeDatabase(const std::string& name, std::unique_ptr<MonadexEnv> environment,
                           std::unique_ptr<JSONValue> document) {
  // The same name replaces the earlier environment and document.
  m_environments[name] = std::move(environment);
  m_documents[name] = std::move(document);
}

bool MRDEnv::executeQuery(MonadexEnv* environment, const std::string& text) {
  if (environment == nullptr) return false;
  bool compiled = false;
  const bool ran = environment->executeString(text, compiled, false, true);
  // A query counts as run only when it both compiled and executed.
  return compiled && ran;
}

void MRDEnv::storePicture(const std::string& image_name, const std::string& base64) {
  m_pictures[image_name] = base64;
}

std::string MRDEnv::getImageData(const std::string& image_name) {
  const auto kept = m_pictures.find(image_name);
  // Stored pictures come first and their names are not checked. A picture stored under a name is
  // answered without a query.
  if (kept != m_pictures.end()) return kept->second;
  const auto found = m_environments.find(kEditionDatabase);
  if (found == m_environments.end() || !found->second || !isValidImageName(image_name)) {
    return "";
  }
  // Only names that passed isValidImageName get here, so the quoted name holds only letters,
  // digits, '.', '_', '@' and '-'.
  const std::string query =
      "SELECT ALL OBJECTS WHERE [image imagename='" + image_name + "' GET imagedata]GO";
  std::string data;
  // A failed query and an image with empty data both give "".
  return queryFirstFeature(*found->second, query, data) ? data : "";
}

bool MRDEnv::hasEditionDocument() const {
  const auto found = m_documents.find(kEditionDatabase);
  return found != m_documents.end() && found->second != nullptr;
}

const JSONValue* MRDEnv::getLanguageSection(const std::string& language,
                                            const std::string& section) const {
  const auto found = m_documents.find(kEditionDatabase);
  if (found == m_documents.end() || !found->second) return nullptr;
  const JSONValue* language_object = found->second->getObjectValue(language);
  // Null at the first missing level: the document, the language or the section.
  return language_object == nullptr ? nullptr : language_object->getObjectValue(section);
}

const JSONValue* MRDEnv::getImageList(const std::string& language) const {
  return getLanguageSection(language, "imagelist");
}

const JSONValue* MRDEnv::getQuizzes(const std::string& language) const {
  return getLanguageSection(language, "quizzes");
}

const JSONValue* MRDEnv::getStrings(const std::string& language) const {
  return getLanguageSection(language, "strings");
}

const JSONValue* MRDEnv::getTagStructure(const std::string& language) const {
  return getLanguageSection(language, "tag_structure");
}

bool isValidImageName(const std::string& image_name) {
  // A name of 129 characters, or an empty one, fails before any character is checked.
  if (image_name.empty() || image_name.size() > kMaxImageNameLength) return false;
  for (const char c : image_name) {
    if (!isImageNameCharacter(c)) return false;
  }
  return true;
}

std::string loadImageData(const std::string& image_name) {
  MRDEnv* environment = CurrentMRDEnv();
  if (environment == nullptr) {
    // Unlike a failed lookup, which gives "", a missing environment raises an exception.
    throw MonadexException("MonadexException:mrdenv:379:MRDEnv not found for filename: " +
                           image_name);
  }
  return environment->getImageData(image_name);
}

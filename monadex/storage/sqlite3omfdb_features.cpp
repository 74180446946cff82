/*
 * Feature columns on SQLite 3.  A column is added with an explicit default
 * that is also written into every existing row.  A column is dropped by
 * rebuilding the objects table through a backup table; its named indices
 * are saved as text first and made again afterwards.  Also the monad index,
 * an R*Tree table beside an objects table.
 */
#include "monadex/storage/sqlite3omfdb.h"

#include <vector>

#include "monadex/foundation/monads.h"
#include "monadex/foundation/sql_stream.h"
#include "monadex/foundation/string_func.h"
#include "monadex/storage/sqlite3conn.h"

namespace {

// Separators used by parseIndexSQL to cut a stored CREATE INDEX statement into words: space, tab,
// newline, vertical tab and carriage return.
const char WHITE_SPACE[] = " \t\n\v\r";

// The name is lowercased before the suffix is added, so "Word" and "WORD" both give
// "word_monad_index"; findMonadIndex then passes it through normalizeTableName.
std::string monadIndexTableName(const std::string& object_type_name) {
  return lowercaseCopyOf(object_type_name) + "_monad_index";
}

// Only the base part of the type, after FEATURE_TYPE_BASE_MASK, is compared, so other bits in the
// type do not stop a set of monads from being recognised.
bool isSetOfMonads(const FeatureInfo& feature) {
  return (feature.getRetrievedType() & FEATURE_TYPE_BASE_MASK) == FEATURE_TYPE_SET_OF_MONADS;
}

}  // namespace

/*
 * Adding a column.
 */

bool SQLite3OmfDB::addFeatureToOT_objects(const std::string& object_type_name,
                                          id_d_t object_type_id, eObjectRangeType,
                                          eMonadUniquenessType, const FeatureInfo& feature) {
  static const char METHOD[] = "SQLite3OmfDB::addFeatureToOT_objects";
  if (!m_pConnection) {
    return false;
  }
  const std::string& feature_name = feature.getRetrievedFeatureName();
  // Both names and the default are checked before any SQL is built, so a rejected feature leaves
  // the table untouched.
  if (!checkIdentifiers(METHOD, object_type_name, feature_name) ||
      !checkDefaultValue(METHOD, feature)) {
    return false;
  }
  const std::string table = objectsTableName(object_type_name, false);
  const std::string column = encodeFeatureName(feature_name);
  SQLStream declaration;
  makeFeatureColumnDeclaration(declaration, feature, true);

  /* Looking the default up may enter it into a string set: that belongs to
   * the transaction too. */
  OwnTransaction transaction(*this);
  std::string value;
  std::string first_monad;
  // On failure this returns before commit(), so the transaction begun above is never committed.
  if (!makeDefaultLiterals(object_type_name, object_type_id, feature, value, first_monad)) {
    return false;
  }

  // The ALTER gives the column a default for rows inserted later, and the UPDATE built below
  // writes the same literal into every row already there.
  std::vector<std::string> statements = {"ALTER TABLE " + table + " ADD COLUMN " +
                                         declaration.str() + " DEFAULT " + value};
  std::string update = "UPDATE " + table + " SET " + column + " = " + value;
  if (isSetOfMonads(feature)) {
    // A set of monads takes a second column, first_monad_<column>, which holds the default's first
    // monad next to the set itself.
    statements.push_back("ALTER TABLE " + table + " ADD COLUMN " + " first_monad_" + column +
                         " INT DEFAULT " + first_monad);
    update += ", first_monad_" + column + " = " + first_monad;
  }
  statements.push_back(update);
  // The statements run in list order: the ALTERs first, then the single UPDATE, which needs the
  // new columns to exist. A false result returns before commit.
  if (!execCommands(METHOD, statements)) {
    return false;
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  return true;
}

/* The SQL literal of the feature's default, and for a set of monads the
 * literal of its first monad.  Numbers are written as the numbers they
 * read, so the default text never reaches SQL unquoted. */
bool SQLite3OmfDB::makeDefaultLiterals(const std::string& object_type_name,
                                       id_d_t object_type_id, const FeatureInfo& feature,
                                       std::string& value, std::string& first_monad) {
  // The caller's name is used, so errors from here are reported as coming from
  // addFeatureToOT_objects.
  static const char METHOD[] = "SQLite3OmfDB::addFeatureToOT_objects";
  const std::string& default_value = feature.getDefaultValue();
  const FEATURE_TYPE feature_type = feature.getRetrievedType();
  switch (feature_type & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      // A plain string default becomes a quoted literal. For example, O'Neil becomes 'O''Neil'.
      if (!featureTypeIsFromSet(feature_type)) {
        value = escapeStringForSQL(default_value);
        return true;
      }
      /* The column holds the id_d of the default string in the set. */
      if (!getID_DFromStringSet(lowercaseCopyOf(object_type_name), object_type_id,
                                encodeFeatureName(feature.getRetrievedFeatureName()),
                                escapeStringForSQL(default_value), default_value, true,
                                value)) {
        return fail(std::string(METHOD) + ": Could not get ID_D from set in object type '" +
                    object_type_name + "' and from feature '" +
                    feature.getRetrievedFeatureName() + "'.\n");
      }
      return true;
    case FEATURE_TYPE_ENUM:
      return enumDefaultToSQL(METHOD, feature_type, default_value, value);
    case FEATURE_TYPE_SET_OF_MONADS: {
      /* Stored sets are kept in compact form: it is the form the readers
       * decode. */
      SetOfMonads som;
      // The parsed set is stored in compact form. A default holding monads 3 to 5 gives
      // first_monad 3, and an empty set gives MAX_MONAD.
      som.fromString(default_value);
      value = escapeStringForSQL(som.toCompactString());
      first_monad = long2string(som.isEmpty() ? MAX_MONAD : som.first());
      return true;
    }
    case FEATURE_TYPE_LIST_OF_INTEGER:
    case FEATURE_TYPE_LIST_OF_ID_D:
    case FEATURE_TYPE_LIST_OF_ENUM:
      // List features always start as the empty string literal, whatever their default text says.
      value = "''";
      return true;
    default:
      // Any other type's default is read as a number and printed back, so "42" becomes 42 and no
      // raw default text is placed in the SQL.
      value = long2string(string2long(default_value));
      return true;
  }
}

/*
 * Dropping a column: SQLite rebuilds the table.
 */

bool SQLite3OmfDB::dropFeatureFromOT_objects(const std::string& object_type_name,
                                             const std::string& feature_name,
                                             eObjectRangeType range_type,
                                             eMonadUniquenessType uniqueness,
                                             id_d_t object_type_id) {
  static const char METHOD[] = "SQLite3OmfDB::dropFeatureFromOT_objects";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature_name)) {
    return false;
  }
  std::list<FeatureInfo> features;
  if (!getFeaturesForObjectType(object_type_id, features)) {
    return failStep(METHOD, "Getting all features");
  }
  // The dropped feature is removed, along with "self" and "monads", whose columns are declared
  // explicitly below. Each call also removes every computed feature, because computed features
  // have no column.
  removeFeatureFromList(features, feature_name);
  removeFeatureFromList(features, "self");
  removeFeatureFromList(features, "monads");

  const std::string table = objectsTableName(object_type_name, false);
  const std::string backup =
      normalizeTableName(lowercaseCopyOf(object_type_name) + "_objects_backup", false);

  SQLStream create;
  // The fixed columns follow the range type. Every range type has first_monad, all types except a
  // single monad add last_monad, and a multiple range also adds the monads text column.
  create << "CREATE TABLE " << backup << " (\n"
         << "    object_id_d INTEGER PRIMARY KEY NOT NULL,\n"
         << "    first_monad INT NOT NULL";
  // The same SELECT list serves both copies, into the backup and back again, so the columns line
  // up by position in both directions.
  std::string columns = "SELECT object_id_d, first_monad";
  if (range_type != kORTSingleMonad) {
    create << ",\n    last_monad INT NOT NULL";
    columns += ", last_monad";
  }
  if (range_type == kORTMultipleRange) {
    create << ",\n    monads " << getTextColumnType() << " NOT NULL";
    columns += ", monads";
  }
  columns += " ";
  for (const FeatureInfo& feature : features) {
    const std::string column = encodeFeatureName(feature.getRetrievedFeatureName());
    create << ",\n";
    makeFeatureColumnDeclaration(create, feature, true);
    columns += ", " + column;
    if (isSetOfMonads(feature)) {
      create << ",\n    first_monad_" << column << " INT NOT NULL";
      columns += ", first_monad_" + column;
    }
  }
  create << "\n)\n";

  /* Atomic also when called alone: between the two copies the rows live
   * only in the backup table. */
  OwnTransaction transaction(*this);
  // The backup is created and filled before anything is dropped, so a failure here leaves the
  // original table whole.
  if (!execCommands(METHOD, {create.str(), "INSERT INTO " + backup + " " + columns +
                                               "\n   FROM " + table})) {
    return false;
  }
  IndexMap index_map;
  // The indices are read before DROP TABLE, because SQLite deletes a table's indices together with
  // the table.
  if (!getIndices(object_type_name, index_map)) {
    return fail(std::string(METHOD) + ": getting indices from object type name '" +
                object_type_name + "' failed.\n");
  }
  // Indices on the dropped column are left out of the rebuild, since they would no longer be
  // valid. The match is a case-insensitive substring test on the saved column text.
  removeIndicesOnFeature(feature_name, index_map);
  const std::string drop = "DROP TABLE " + table;
  if (!m_pConnection->execCommand(drop)) {
    return failQuery(METHOD, drop);
  }
  // The objects table is made anew from the remaining features only. The later INSERT relies on
  // this table accepting the same column list the backup used.
  if (!createObjectTypeOT_objects(object_type_name, range_type, uniqueness, features)) {
    return failStep(METHOD, "createObjectTypeOT_objects");
  }
  if (!execCommands(METHOD, {"INSERT INTO " + table + " " + columns + "\n   FROM " + backup,
                             "DROP TABLE " + backup})) {
    return false;
  }
  if (!createIndicesFromIndexMap(object_type_name, index_map)) {
    return failStep(METHOD, "creating indices anew");
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  return true;
}

// Names are compared without regard to case.
void SQLite3OmfDB::removeFeatureFromList(std::list<FeatureInfo>& features,
                                         const std::string& feature_name) {
  features.remove_if([&feature_name](const FeatureInfo& feature) {
    return feature.getIsComputed() ||
           strcmpNocase(feature.getRetrievedFeatureName(), feature_name) == 0;
  });
}

/*
 * The index map.
 */

bool SQLite3OmfDB::getIndices(const std::string& object_type_name, IndexMap& index_map) {
  static const char METHOD[] = "SQLite3OmfDB::getIndices";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string table = objectsTableName(object_type_name, true);
  // sqlite_master keeps each index's CREATE text. SQLite stores NULL there for indices that
  // constraints create automatically; those NULLs show up as the exception below and are skipped.
  const std::string sql = "SELECT sql\n"
                          "FROM sqlite_master\n"
                          "WHERE type='index' AND tbl_name!=name\n"
                          "      AND tbl_name=" +
                          escapeStringForSQL(table);
  if (!m_pConnection->execSelect(sql)) {
    return failQuery(METHOD, sql);
  }
  bool more = m_pConnection->hasMoreTuples();
  while (more) {
    std::string text;
    bool has_text = true;
    try {
      if (!m_pConnection->accessTuple(0, text)) {
        return failAccessTuple(METHOD);
      }
    } catch (const OmfNULLValueException&) {
      has_text = false;
    }
    // A statement that does not parse ends the scan without appending an error text. The cursor is
    // finalized first.
    if (has_text && !parseIndexSQL(text, index_map)) {
      m_pConnection->finalize();
      return false;
    }
    // The loop ends once getNextTuple sets more to false. A failed step returns without calling
    // finalize.
    if (!m_pConnection->getNextTuple(more)) {
      return failGetNextTuple(METHOD);
    }
  }
  m_pConnection->finalize();
  return true;
}

bool SQLite3OmfDB::parseIndexSQL(const std::string& create_index_sql, IndexMap& index_map) {
  std::vector<std::string> words;
  splitStringToVector(stripWhitespace(create_index_sql), WHITE_SPACE, words);
  size_t next = 0;
  const auto take_word = [&words, &next](std::string& word) {
    if (next == words.size()) {
      return false;
    }
    word = words[next++];
    return true;
  };
  std::string word;
  // The expected shape is CREATE [UNIQUE] INDEX name ON table, followed by the column part. Any
  // other word order is rejected with false.
  if (!take_word(word) || word != "CREATE" || !take_word(word)) {
    return false;
  }
  const bool is_unique = word == "UNIQUE";
  if ((is_unique && !take_word(word)) || word != "INDEX") {
    return false;
  }
  std::string index_name;
  std::string table_name;
  if (!take_word(index_name) || !take_word(word) || word != "ON" || !take_word(table_name)) {
    return false;
  }
  // Everything after the table name is joined with single spaces and a trailing space. For
  // example, "CREATE UNIQUE INDEX i ON t (a, b)" stores i as unique with columns "(a, b) ".
  std::string columns;
  while (take_word(word)) {
    columns += word + " ";
  }
  // If a name repeats, the later definition replaces the earlier one.
  index_map[index_name] = IndexInfo{is_unique, columns};
  return true;
}

/* Each definition was read back out of the file: it is run as exactly one
 * statement, so that text after it cannot run too. */
bool SQLite3OmfDB::createIndicesFromIndexMap(const std::string& object_type_name,
                                             const IndexMap& index_map) {
  static const char METHOD[] = "SQLite3OmfDB::createIndicesFromIndexMap";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string table = objectsTableName(object_type_name, true);
  for (const auto& entry : index_map) {
    // The statement is rebuilt from the map entry, with the index name shortened when it is too
    // long. The saved column text is appended unchanged, so it must already be in its final form.
    const std::string sql =
        std::string("CREATE") + (entry.second.isUnique ? " UNIQUE " : " ") + "INDEX " +
        shortenNameIfTooLong(entry.first) + "\n" + "ON " + table + "\n" + entry.second.columns;
    if (!connection().execOneStatement(sql)) {
      return failQuery(METHOD, sql);
    }
  }
  return true;
}

void SQLite3OmfDB::removeIndicesOnFeature(const std::string& feature_name,
                                          IndexMap& index_map) {
  // The encoded column name is compared in lowercase against each index's lowercased column text.
  const std::string column = lowercaseCopyOf(encodeFeatureName(feature_name));
  for (auto entry = index_map.begin(); entry != index_map.end();) {
    if (lowercaseCopyOf(entry->second.columns).find(column) != std::string::npos) {
      entry = index_map.erase(entry);
    } else {
      ++entry;
    }
  }
}

/*
 * The monad index.
 */

/* The table of a type's monad index, and whether it is there. */
bool SQLite3OmfDB::findMonadIndex(const std::string& method,
                                  const std::string& object_type_name, std::string& table,
                                  bool& exists) {
  if (!checkIdentifier(method, object_type_name)) {
    return false;
  }
  // The table name is set even when the table does not exist, so callers can use it either way.
  table = normalizeTableName(monadIndexTableName(object_type_name), false);
  return tableExists(table, exists);
}

bool SQLite3OmfDB::createMonadIndexOnOTObjects(const std::string& object_type_name,
                                               eObjectRangeType) {
  static const char METHOD[] = "SQLite3OmfDB::createMonadIndexOnOTObjects";
  if (!m_pConnection) {
    return false;
  }
  std::string table;
  bool exists = false;
  if (!findMonadIndex(METHOD, object_type_name, table, exists)) {
    return false;
  }
  // Any existing index is dropped first, so the virtual table is always made fresh. A failed drop
  // stops the creation.
  if (exists && !dropMonadIndexOnOTObjects(object_type_name)) {
    return false;
  }
  // The rtree module keeps an integer id and one dimension, whose lower and upper bounds are
  // first_monad and last_monad.
  const std::string sql = "CREATE VIRTUAL TABLE " + table +
                          " USING rtree(\n"
                          "   id,\n"
                          "   first_monad,\n"
                          "   last_monad)";
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  return true;
}

bool SQLite3OmfDB::dropMonadIndexOnOTObjects(const std::string& object_type_name) {
  static const char METHOD[] = "SQLite3OmfDB::dropMonadIndexOnOTObjects";
  if (!m_pConnection) {
    return false;
  }
  std::string table;
  bool exists = false;
  if (!findMonadIndex(METHOD, object_type_name, table, exists)) {
    return false;
  }
  // A missing index counts as success, so calling drop twice is harmless.
  if (!exists) {
    return true;
  }
  const std::string sql = "DROP TABLE " + table;
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  return true;
}

/*
 * The enumeration statements.
 */
#include "tql_enumeration_statements.h"

#include <list>
#include <memory>
#include <set>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_chain.h"
#include "monadex/tql/tql_result.h"

namespace {

// Gives the constants in the order they were written, first one at the front, by walking the
// getNext links back from the head, which is the constant written last.
std::vector<ECDeclaration*> declarationsInTextOrder(ECDeclaration* head) {
  return chainInTextOrder(head, [](ECDeclaration* d) { return d->getNext(); });
}

// Gives the changes in written order in the same way, starting from the head, which is the change
// written last.
std::vector<ECUpdate*> updatesInTextOrder(ECUpdate* head) {
  return chainInTextOrder(head, [](ECUpdate* u) { return u->getNext(); });
}

/* The value after counter, wrapping at 32 bits. */
int32_t nextValue(int32_t counter) {
  // The addition is done in unsigned arithmetic so that it cannot overflow a signed int. For
  // example, 2147483647 is followed by -2147483648 under the modular conversion back to int32_t.
  return static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}

/* The walk from the head (the constant written last) that allows one
 * DEFAULT at most; false with the message at the second. */
template <class T>
bool atMostOneDefault(TQLExecEnv* env, T* head, bool& result) {
  // The return value means "a default was seen" only when result is true. At the second DEFAULT
  // both are false, so callers must test result before the return value.
  bool seen_default = false;
  for (T* element = head; element; element = element->getNext()) {
    if (element->getIsDefault()) {
      if (seen_default) {
        env->getError().appendError("You cannot have more than one default\n");
        result = false;
        return false;
      }
      seen_default = true;
    }
  }
  result = true;
  return seen_default;
}

}  // namespace

/*
 * The constants
 */

ECDeclaration::ECDeclaration(bool is_default, std::string* name, int32_t* given_value,
                             ECDeclaration* next)
    : m_next(next),
      m_isDefault(is_default),
      m_name(name),
      m_givenValue(given_value),
      m_value(0) {}

// Each node's m_next is moved out before the node itself is freed, so every node dies with an
// empty link. A long chain is therefore freed in a loop at constant stack depth, not by one nested
// destructor call per constant.
ECDeclaration::~ECDeclaration() {
  std::unique_ptr<ECDeclaration> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

ECUpdate::ECUpdate(bool is_default, std::string* name, int32_t value, eECUpdateKind kind,
                   ECUpdate* next)
    : m_next(next), m_kind(kind), m_name(name), m_value(value), m_isDefault(is_default) {}

// This works like ECDeclaration's destructor: the chain of changes is freed iteratively, whatever
// its length.
ECUpdate::~ECUpdate() {
  std::unique_ptr<ECUpdate> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

/*
 * EnumerationStatement
 */

EnumerationStatement::EnumerationStatement(TQLExecEnv* env, std::string* enum_name)
    : Statement(env), m_enumName(enum_name), m_enumId(0) {}

EnumerationStatement::~EnumerationStatement() {}

// It returns false only when the backend lookup fails. A missing enumeration still returns true
// with exists false, and whether that is an error is left to the caller. On success the id is kept
// in m_enumId for the later passes and exec.
bool EnumerationStatement::symbolEnumerationExists(bool& exists, bool report_missing) {
  TQLExecEnv* env = getExecEnv();
  if (!env->getDB()->enumExists(getEnumName(), exists, m_enumId)) {
    return false;
  }
  if (!exists && report_missing) {
    env->getError().appendError("Enumeration " + getEnumName() + " did not exist.\n");
  }
  return true;
}

/*
 * CREATE ENUMERATION
 */

CreateEnumerationStatement::CreateEnumerationStatement(TQLExecEnv* env, std::string* enum_name,
                                                       ECDeclaration* declarations)
    : EnumerationStatement(env, enum_name), m_declarations(declarations) {}

CreateEnumerationStatement::~CreateEnumerationStatement() {}

// When no constant is marked DEFAULT, the first one written becomes the default. This happens only
// when the weed check passed, so the chain is known to hold at most one default.
void CreateEnumerationStatement::weed(bool& result) {
  const bool seen_default = atMostOneDefault(getExecEnv(), m_declarations.get(), result);
  if (result && !seen_default) {
    declarationsInTextOrder(m_declarations.get()).front()->setIsDefault(true);
  }
}

// The existence check here does not report a missing enumeration, because for CREATE a missing one
// is expected. An enumeration that already exists is a compiler error, not a database failure, so
// it returns true.
bool CreateEnumerationStatement::symbol(bool& result) {
  TQLExecEnv* env = getExecEnv();
  bool exists = false;
  if (!symbolEnumerationExists(exists, false)) {
    return false;
  }
  if (exists) {
    env->getError().appendError("Enumeration " + getEnumName() + " exists already!\n");
    result = false;
    return true;
  }

  const std::vector<ECDeclaration*> declarations =
      declarationsInTextOrder(m_declarations.get());
  // The counter starts at 0, so a first constant with no value gets 1. A given value resets the
  // counter. For example, A, B = 5, C gives A 1, B 5 and C 6.
  int32_t counter = 0;
  for (ECDeclaration* declaration : declarations) {
    const int32_t* given = declaration->getGivenValue();
    declaration->setValue(given ? *given : nextValue(counter));
    counter = declaration->getValue();
  }

  // Only the first clash is reported. Within each constant the value is tested before the label.
  // For example, A, B, C = 2 reports "Value 2" at C, because B has already taken 2.
  std::set<int32_t> values;
  std::set<std::string> labels;
  result = true;
  for (const ECDeclaration* declaration : declarations) {
    if (!values.insert(declaration->getValue()).second) {
      env->getError().appendError(
          "Value " + long2string(declaration->getValue()) +
          " is assigned to more than one label.\nThis is not allowed.\n");
      result = false;
      return true;
    }
    if (!labels.insert(declaration->getName()).second) {
      env->getError().appendError("Enumeration constant " + declaration->getName() +
                                  " is declared more than once.\nThis is not allowed.\n");
      result = false;
      return true;
    }
  }
  return true;
}

// The enumeration and all its constants are created inside one OwnTransaction, which is committed
// only after the last constant is made. Any early return skips the commit.
bool CreateEnumerationStatement::exec() {
  TQLExecEnv* env = getExecEnv();
  OmfDB* db = env->getDB();
  OwnTransaction transaction(*db);
  id_d_t enum_id = 0;
  if (!db->createEnum(getEnumName(), enum_id)) {
    env->getError().appendError("Could not create numeration.\n");
    return false;
  }
  // The new id is kept so that the statement holds the id it created.
  setEnumId(enum_id);
  for (const ECDeclaration* declaration : declarationsInTextOrder(m_declarations.get())) {
    const EnumConstInfo info(declaration->getName(), declaration->getValue(),
                             declaration->getIsDefault());
    if (!db->createEnumConst(enum_id, getEnumName(), info)) {
      env->getError().appendError("Could not create constants.\n");
      return false;
    }
  }
  if (!transaction.commit()) {
    env->getError().appendError(
        "CreateEnumerationStatement::exec: Could not commit transaction.");
    return false;
  }
  return true;
}

/*
 * UPDATE ENUMERATION
 */

UpdateEnumerationStatement::UpdateEnumerationStatement(TQLExecEnv* env, std::string* enum_name,
                                                       ECUpdate* updates)
    : EnumerationStatement(env, enum_name), m_updates(updates) {}

UpdateEnumerationStatement::~UpdateEnumerationStatement() {}

// No default is added here, because the existing enumeration already has one. Only the "at most
// one DEFAULT" rule is enforced, and its return value is not needed.
void UpdateEnumerationStatement::weed(bool& result) {
  atMostOneDefault(getExecEnv(), m_updates.get(), result);
}

// The checks run in a fixed order, and each runs only when the previous ones passed. The first
// check sets the enumeration id that the others look constants up by. The first compiler error or
// database failure ends the pass.
bool UpdateEnumerationStatement::symbol(bool& result) {
  bool exists = false;
  if (!symbolEnumerationExists(exists, true)) {
    return false;
  }
  result = exists;
  if (!result) {
    return true;
  }
  if (!symbolLabels(result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  if (!symbolDefaultRemoval(result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  return symbolValuesAfterUpdate(result);
}

/* Every label added must be new, every label changed or removed there. */
bool UpdateEnumerationStatement::symbolLabels(bool& result) {
  TQLExecEnv* env = getExecEnv();
  for (const ECUpdate* update : updatesInTextOrder(m_updates.get())) {
    bool exists = false;
    int32_t value = 0;
    bool is_default = false;
    if (!env->getDB()->enumConstExists(update->getName(), getEnumId(), exists, value,
                                       is_default)) {
      return false;
    }
    const std::string& label = update->getName();
    if (update->getKind() == kECUAdd && exists) {
      env->getError().appendError("Enumeration constant " + label +
                                  " exists already.  Cannot add.\n");
      result = false;
    } else if (update->getKind() == kECUUpdate && !exists) {
      env->getError().appendError("Enumeration constant " + label +
                                  " does not exist.  Cannot update.\n");
      result = false;
    } else if (update->getKind() == kECURemove && !exists) {
      env->getError().appendError("Enumeration constant " + label +
                                  " does not exist.  Cannot remove.\n");
      result = false;
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

/* Removing the default needs a new one among the changes. */
bool UpdateEnumerationStatement::symbolDefaultRemoval(bool& result) {
  TQLExecEnv* env = getExecEnv();
  bool default_removed = false;
  bool default_given = false;
  for (const ECUpdate* update : updatesInTextOrder(m_updates.get())) {
    default_given = default_given || update->getIsDefault();
    if (update->getKind() != kECURemove) {
      continue;
    }
    bool exists = false;
    int32_t value = 0;
    bool is_default = false;
    if (!env->getDB()->enumConstExists(update->getName(), getEnumId(), exists, value,
                                       is_default)) {
      return false;
    }
    default_removed = default_removed || (exists && is_default);
  }
  if (default_removed && !default_given) {
    env->getError().appendError("Default is removed without specifying new default.\n");
    result = false;
  }
  return true;
}

/* The constants as they would be after the changes: no value twice.
 * Every clash is reported. */
bool UpdateEnumerationStatement::symbolValuesAfterUpdate(bool& result) {
  TQLExecEnv* env = getExecEnv();
  std::list<EnumConstInfo> constants;
  if (!env->getDB()->getEnumConstants(getEnumId(), constants)) {
    env->getError().appendError("Error getting enumeration constant list from database.\n");
    return false;
  }
  for (const ECUpdate* update : updatesInTextOrder(m_updates.get())) {
    const std::string& label = update->getName();
    switch (update->getKind()) {
      case kECUAdd:
        constants.push_back(EnumConstInfo(label, update->getValue(), update->getIsDefault()));
        break;
      case kECUUpdate:
        // Every entry with this label is replaced, taking both the new value and the new default
        // flag.
        for (EnumConstInfo& constant : constants) {
          if (constant.getName() == label) {
            constant = EnumConstInfo(label, update->getValue(), update->getIsDefault());
          }
        }
        break;
      case kECURemove:
        constants.remove_if([&label](const EnumConstInfo& c) { return c.getName() == label; });
        break;
    }
  }

  std::set<int32_t> values;
  for (const EnumConstInfo& constant : constants) {
    if (!values.insert(constant.getValue()).second) {
      env->getError().appendError("Value " + long2string(constant.getValue()) +
                                  " would exist for more than one label after update.\n"
                                  "This is not allowed.\n");
      result = false;
    }
  }
  return true;
}

// Each constant is looked up again here, after the earlier changes have already been made, to get
// the old value that the update and drop calls need. Updates or removals of a missing label do
// nothing; the symbol pass has refused those before exec runs. The default is set once, after all
// the changes, from the last change marked DEFAULT.
bool UpdateEnumerationStatement::execChanges() {
  OmfDB* db = getExecEnv()->getDB();
  const ECUpdate* new_default = nullptr;
  for (const ECUpdate* update : updatesInTextOrder(m_updates.get())) {
    bool exists = false;
    int32_t value = 0;
    bool is_default = false;
    if (!db->enumConstExists(update->getName(), getEnumId(), exists, value, is_default)) {
      return false;
    }
    bool done = true;
    switch (update->getKind()) {
      case kECUAdd:
        done = db->createEnumConst(
            getEnumId(), getEnumName(),
            EnumConstInfo(update->getName(), update->getValue(), update->getIsDefault()));
        break;
      case kECUUpdate:
        done = !exists ||
               db->updateEnumConst(update->getName(), getEnumId(), value, update->getValue());
        break;
      case kECURemove:
        done = !exists || db->dropEnumConst(getEnumId(), update->getName(), value);
        break;
    }
    if (!done) {
      return false;
    }
    if (update->getIsDefault()) {
      new_default = update;
    }
  }
  return !new_default || db->setDefaultEnumConst(getEnumId(), new_default->getName());
}

// All the changes run inside one OwnTransaction. The commit is reached only when every change
// succeeded.
bool UpdateEnumerationStatement::exec() {
  OwnTransaction transaction(*getExecEnv()->getDB());
  if (!execChanges()) {
    return false;
  }
  if (!transaction.commit()) {
    getExecEnv()->getError().appendError(
        "UpdateEnumerationStatement::exec: Could not commit transaction.");
    return false;
  }
  return true;
}

/*
 * DROP ENUMERATION
 */

DropEnumerationStatement::DropEnumerationStatement(TQLExecEnv* env, std::string* enum_name)
    : EnumerationStatement(env, enum_name) {}

DropEnumerationStatement::~DropEnumerationStatement() {}

// The existence flag is the pass's verdict, and a missing enumeration is reported.
bool DropEnumerationStatement::symbol(bool& result) {
  return symbolEnumerationExists(result, true);
}

// This uses the id the symbol pass stored, so exec must follow a successful symbol pass.
bool DropEnumerationStatement::exec() { return getExecEnv()->getDB()->dropEnum(getEnumId()); }

/*
 * SELECT ENUMERATION CONSTANTS
 */

SelectEnumerationConstantsStatement::SelectEnumerationConstantsStatement(
    TQLExecEnv* env, std::string* enum_name)
    : EnumerationStatement(env, enum_name) {}

SelectEnumerationConstantsStatement::~SelectEnumerationConstantsStatement() {}

bool SelectEnumerationConstantsStatement::symbol(bool& result) {
  return symbolEnumerationExists(result, true);
}

// The answer is a three-column table with one row per constant: the label, the value written as a
// decimal string, and the default flag. When the backend read fails, no result is set.
bool SelectEnumerationConstantsStatement::exec() {
  std::list<EnumConstInfo> constants;
  if (!getExecEnv()->getDB()->getEnumConstants(getEnumId(), constants)) {
    return false;
  }
  // The table is held by the unique_ptr until setResult takes it, so an exception while the rows
  // are filled frees it.
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader("enum const", kTCString, "");
  result->appendHeader("value", kTCInteger, "");
  result->appendHeader("default", kTCBool, "");
  for (const EnumConstInfo& constant : constants) {
    result->appendRow({constant.getName(), long2string(constant.getValue()),
                       bool2TrueFalse(constant.getIsDefault())});
  }
  setResult(owned.release());
  return true;
}

/*
 * SELECT OBJECT TYPES USING ENUMERATION
 */

SelectObjectTypesUsingEnumerationStatement::SelectObjectTypesUsingEnumerationStatement(
    TQLExecEnv* env, std::string* enum_name)
    : EnumerationStatement(env, enum_name) {}

SelectObjectTypesUsingEnumerationStatement::~SelectObjectTypesUsingEnumerationStatement() {}

bool SelectObjectTypesUsingEnumerationStatement::symbol(bool& result) {
  return symbolEnumerationExists(result, true);
}

// The answer is a one-column table with one row per object type name the backend gives. An empty
// list gives a table with the header only.
bool SelectObjectTypesUsingEnumerationStatement::exec() {
  std::list<std::string> names;
  if (!getExecEnv()->getDB()->getObjectTypesUsingEnumeration(getEnumId(), names)) {
    return false;
  }
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader("object type name", kTCString, "");
  for (const std::string& name : names) {
    result->appendRow({name});
  }
  setResult(owned.release());
  return true;
}

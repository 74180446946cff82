/*
 * The passes over feature declarations and feature updates.
 */
#include "monadex/tql/tql_feature_declarations.h"

#include <utility>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_chain.h"

// Same source tag as the expression code, used by every exception here except getFeatureName's.
static const char SOURCE[] = "tql_helper_classes";

using namespace tql;

namespace {

// Collects the declaration chain that starts at head so that each pass below can loop over a
// vector instead of following links.
std::vector<FeatureDeclaration*> declarationsInTextOrder(FeatureDeclaration* head) {
  return chainInTextOrder(head, [](FeatureDeclaration* d) { return d->getNext(); });
}

std::vector<FeatureUpdate*> updatesInTextOrder(FeatureUpdate* head) {
  return chainInTextOrder(head, [](FeatureUpdate* u) { return u->getNext(); });
}

// Both scalar and list enumeration types need their enumeration id looked up by name.
bool isEnumeration(eTQLTypeKind kind) {
  return kind == kEnumeration || kind == kListOfEnumeration;
}

}  // namespace

/*
 * FeatureDeclaration
 */

FeatureDeclaration::FeatureDeclaration(std::string* feature_name, TQLType* type,
                                       Expression* default_value, bool is_computed,
                                       FeatureDeclaration* next)
    : m_next(next),
      m_featureName(feature_name),
      m_type(type),
      m_default(default_value),
      m_isComputed(is_computed) {}

/* Element after element: a long chain must not recurse. */
FeatureDeclaration::~FeatureDeclaration() {
  // Each step detaches the next link before the previous node is released, so every node dies with
  // a null m_next and stack depth stays constant.
  std::unique_ptr<FeatureDeclaration> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

void FeatureDeclaration::checkNotImplicit(TQLExecEnv* env, bool& result) const {
  // Only the name can change the answer, since the other FeatureInfo arguments are fixed. A name
  // that FeatureInfo treats as computed cannot be declared.
  if (FeatureInfo(*m_featureName, "", FEATURE_TYPE_INTEGER, "0").getIsComputed()) {
    env->getError().appendError(
        "Feature '" + *m_featureName +
        "' is implicitly declared and cannot be declared explicitly.\n");
    result = false;
  }
}

// Stops at the first declaration that fails, after its error is appended. A default is weeded only
// if the name check passed.
void FeatureDeclaration::weed(TQLExecEnv* env, bool& result) {
  for (FeatureDeclaration* declaration : declarationsInTextOrder(this)) {
    declaration->checkNotImplicit(env, result);
    if (result && declaration->m_default) {
      declaration->m_default->weed(env, result);
    }
    if (!result) {
      return;
    }
  }
}

// Must run before symbolDefaultConstantExists and supplyDefault, which read the enumeration id
// that setFeatureType stores here. The id is stored even when the enumeration is missing. The
// first missing enumeration ends the pass with result false while still returning true.
bool FeatureDeclaration::symbolEnumerationExists(TQLExecEnv* env, bool& result) {
  result = true;
  for (FeatureDeclaration* declaration : declarationsInTextOrder(this)) {
    TQLType& type = *declaration->m_type;
    if (!isEnumeration(type.getKind())) {
      continue;
    }
    id_d_t enum_id = NIL;
    if (!env->getDB()->enumExists(type.getEnumName(), result, enum_id)) {
      return false;
    }
    type.setFeatureType(enum_id);
    if (!result) {
      env->getError().appendError("Enumeration " + type.getEnumName() +
                                  " used as the type of feature " +
                                  *declaration->m_featureName + " does not exist.\n");
      return true;
    }
  }
  return true;
}

// Only scalar enumerations with an identifier default are checked here; list defaults are resolved
// constant by constant in Expression::type.
bool FeatureDeclaration::symbolDefaultConstantExists(TQLExecEnv* env, bool& result) {
  result = true;
  for (FeatureDeclaration* declaration : declarationsInTextOrder(this)) {
    const TQLType& type = *declaration->m_type;
    const Expression* value = declaration->m_default.get();
    if (type.getKind() != kEnumeration || value == nullptr ||
        value->getKind() != kExprIdentifier) {
      continue;
    }
    int32_t constant_value = 0;
    bool is_default = false;
    if (!env->getDB()->enumConstExists(value->getIdentifier(), type.getFeatureType(), result,
                                       constant_value, is_default)) {
      return false;
    }
    if (!result) {
      env->getError().appendError("Enumeration constant " + value->getIdentifier() +
                                  " does not exist in the enumeration " + type.getEnumName() +
                                  " used as the type of feature " +
                                  *declaration->m_featureName + ".\n");
      return true;
    }
  }
  return true;
}

// Checks only this declaration, not the rest of the chain; result is true when the object type has
// no feature of that name.
bool FeatureDeclaration::symbolFeatureNotExists(TQLExecEnv* env, id_d_t object_type_id,
                                                bool& result) {
  bool exists = false;
  FEATURE_TYPE type = 0;
  std::string default_value;
  bool is_computed = false;
  if (!env->getDB()->featureExists(*m_featureName, object_type_id, exists, type, default_value,
                                   is_computed)) {
    return false;
  }
  result = !exists;
  return true;
}

// result becomes true only after every type in the chain was typed; a false from any type()
// returns false at once and leaves result as it was.
bool FeatureDeclaration::typeFeatureTypes(TQLExecEnv* env, bool& result) {
  for (FeatureDeclaration* declaration : declarationsInTextOrder(this)) {
    if (!declaration->m_type->type(env)) {
      return false;
    }
  }
  result = true;
  return true;
}

/* The default of a declaration written without DEFAULT. */
bool FeatureDeclaration::supplyDefault(TQLExecEnv* env, bool& result) {
  // Each kind gets a neutral default: 0, the empty string, the enumeration's own default constant,
  // an empty set of monads, or an empty list.
  result = true;
  switch (m_type->getKind()) {
    case kInteger:
    case kID_D:
      m_default.reset(new Expression(0));
      return true;
    case kString:
    case kASCII:
      m_default.reset(new Expression(new std::string(), kExprString));
      return true;
    case kEnumeration: {
      bool exists = false;
      std::string constant;
      // A failed lookup is treated as a database error and returns false. A missing default
      // constant still stores the expression, but sets result false.
      if (!env->getDB()->getDefault(m_type->getFeatureType(), exists, constant)) {
        env->getError().appendError(
            "Database error: Could not find default value in enumeration for feature " +
            *m_featureName + ".\n");
        return false;
      }
      m_default.reset(new Expression(new std::string(constant), kExprIdentifier));
      if (!exists) {
        env->getError().appendError(
            "The specified default enumeraiton constant does not exist for the enumeration of "
            "feature " +
            *m_featureName + ".\n");
        result = false;
      }
      return true;
    }
    case kSetOfMonads:
      // A null element list makes weed produce an empty set, so the default can be printed by
      // toString.
      m_default.reset(new Expression(static_cast<TQLMonadSetElement*>(nullptr)));
      m_default->weed(env, result);
      return true;
    case kListOfInteger:
    case kListOfID_D:
    case kListOfEnumeration:
      m_default.reset(new Expression());
      return true;
  }
  // Reached only for a type kind not listed above.
  MONADEX_THROW(MonadexException, SOURCE, "Unknown type kind");
}

bool FeatureDeclaration::typeDefaultValues(TQLExecEnv* env, bool& result) {
  result = true;
  for (FeatureDeclaration* declaration : declarationsInTextOrder(this)) {
    const std::string& name = *declaration->m_featureName;
    // Supplied defaults are not passed through Expression::type, so an enumeration default stays
    // as the constant's name.
    if (!declaration->m_default) {
      if (!declaration->supplyDefault(env, result)) {
        return false;
      }
    } else {
      if (!declaration->m_default->type(env, *declaration->m_type, result)) {
        env->getError().appendError(
            "Database error in checking type compatibility of feature default value of " +
            name + ".\n");
        return false;
      }
      if (!result) {
        env->getError().appendError("Feature " + name +
                                    " is not type-compatible with its default value.\n");
      }
    }
    // Ends the pass at the first declaration whose default failed, returning true with result
    // false.
    if (!result) {
      return true;
    }
  }
  return true;
}

bool FeatureDeclaration::makeFeatureInfo(TQLExecEnv* env,
                                         std::unique_ptr<FeatureInfo>& info) const {
  std::string default_text;
  // Constants are not resolved, so an enumeration default is stored as its name. Without a default
  // the text stays empty.
  if (m_default && !m_default->toString(env, default_text, false)) {
    return false;
  }
  info.reset(new FeatureInfo(*m_featureName, "", m_type->getFeatureType(), default_text));
  return true;
}

// Adds one feature per declaration in the chain and stops at the first one whose info or
// addFeature call fails.
bool FeatureDeclaration::exec(TQLExecEnv* env, const std::string& object_type_name,
                              id_d_t object_type_id) {
  for (FeatureDeclaration* declaration : declarationsInTextOrder(this)) {
    std::unique_ptr<FeatureInfo> info;
    if (!declaration->makeFeatureInfo(env, info) ||
        !env->getDB()->addFeature(object_type_name, object_type_id, *info)) {
      return false;
    }
  }
  return true;
}

/*
 * FeatureUpdate
 */

FeatureUpdate::FeatureUpdate(FeatureDeclaration* declaration, FeatureUpdate* next)
    : m_next(next), m_declaration(declaration), m_featureType(0), m_kind(kFeatureAdd) {}

FeatureUpdate::FeatureUpdate(std::string* feature_name, FeatureUpdate* next)
    : m_next(next), m_featureName(feature_name), m_featureType(0), m_kind(kFeatureRemove) {}

FeatureUpdate::~FeatureUpdate() {
  std::unique_ptr<FeatureUpdate> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

// Only removals carry a name here; for additions the name lives in the declaration.
const std::string& FeatureUpdate::getFeatureName() const {
  if (m_kind != kFeatureRemove) {
    MONADEX_THROW(MonadexException, "tql_object_type_statements", "not removing");
  }
  return *m_featureName;
}

// Stops at the first update that fails. A removal of a name that FeatureInfo treats as computed is
// refused, as in checkNotImplicit.
void FeatureUpdate::weed(TQLExecEnv* env, bool& result) {
  for (FeatureUpdate* update : updatesInTextOrder(this)) {
    switch (update->m_kind) {
      case kFeatureAdd:
        update->m_declaration->weed(env, result);
        break;
      case kFeatureRemove:
        if (FeatureInfo(*update->m_featureName, "", FEATURE_TYPE_INTEGER, "0")
                .getIsComputed()) {
          env->getError().appendError("Cannot remove feature '" + *update->m_featureName +
                                      "'.\n");
          result = false;
        }
        break;
      default:
        MONADEX_THROW(MonadexException, SOURCE, "Kind unknown");
    }
    if (!result) {
      return;
    }
  }
}

// Must run before exec: for a removal, featureExists writes the feature's type into m_featureType,
// which dropFeature later needs.
bool FeatureUpdate::symbolExistence(TQLExecEnv* env, id_d_t object_type_id, bool& result) {
  result = true;
  for (FeatureUpdate* update : updatesInTextOrder(this)) {
    switch (update->m_kind) {
      case kFeatureRemove: {
        const std::string& name = *update->m_featureName;
        bool exists = false;
        std::string default_value;
        bool is_computed = false;
        if (!env->getDB()->featureExists(name, object_type_id, exists, update->m_featureType,
                                         default_value, is_computed)) {
          env->getError().appendError("Database error while checking whether feature " + name +
                                      " exists.\n");
          return false;
        }
        if (!exists) {
          env->getError().appendError("Feature " + name + " does not exist for removal.\n");
          result = false;
        }
        break;
      }
      case kFeatureAdd: {
        const std::string& name = update->m_declaration->getFeatureName();
        // Each update holds one declaration, checked on its own, which sets result true when the
        // name is free.
        if (!update->m_declaration->symbolFeatureNotExists(env, object_type_id, result)) {
          env->getError().appendError("Database error while checking whether feature " + name +
                                      " exists.\n");
          return false;
        }
        if (!result) {
          env->getError().appendError("Feature " + name +
                                      " exists already.  Cannot add again.\n");
        }
        break;
      }
      default:
        MONADEX_THROW(MonadexException, SOURCE, "Unknown kind");
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

bool FeatureUpdate::symbolEnumerations(TQLExecEnv* env, bool& result) {
  result = true;
  for (FeatureUpdate* update : updatesInTextOrder(this)) {
    switch (update->m_kind) {
      case kFeatureAdd:
        if (!update->m_declaration->symbolEnumerationExists(env, result)) {
          return false;
        }
        // The default constant is checked only after the enumeration was found, because its lookup
        // uses the id stored by symbolEnumerationExists.
        if (result && !update->m_declaration->symbolDefaultConstantExists(env, result)) {
          return false;
        }
        break;
      case kFeatureRemove:
        break;
      default:
        MONADEX_THROW(MonadexException, SOURCE, "Unknown task");
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

// Removals have no type to check; result is overwritten by each added declaration's pass.
bool FeatureUpdate::typeFeatureTypes(TQLExecEnv* env, bool& result) {
  result = true;
  for (FeatureUpdate* update : updatesInTextOrder(this)) {
    if (update->m_kind == kFeatureAdd &&
        !update->m_declaration->typeFeatureTypes(env, result)) {
      return false;
    }
  }
  return true;
}

bool FeatureUpdate::typeDefaultValues(TQLExecEnv* env, bool& result) {
  result = true;
  for (FeatureUpdate* update : updatesInTextOrder(this)) {
    if (update->m_kind != kFeatureAdd) {
      continue;
    }
    if (!update->m_declaration->typeDefaultValues(env, result)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

// Applies additions and removals one by one and returns false at the first one the database call
// rejects.
bool FeatureUpdate::exec(TQLExecEnv* env, const std::string& object_type_name,
                         id_d_t object_type_id) {
  for (FeatureUpdate* update : updatesInTextOrder(this)) {
    bool done = false;
    switch (update->m_kind) {
      case kFeatureAdd:
        done = update->m_declaration->exec(env, object_type_name, object_type_id);
        break;
      case kFeatureRemove:
        done = env->getDB()->dropFeature(object_type_name, *update->m_featureName,
                                         update->m_featureType, object_type_id);
        break;
      default:
        MONADEX_THROW(MonadexException, SOURCE, "Unknown task");
    }
    if (!done) {
      return false;
    }
  }
  return true;
}

/*
 * Feature declarations (CREATE OBJECT TYPE, and ADD of UPDATE OBJECT
 * TYPE) and feature updates (the ADD and REMOVE of UPDATE OBJECT TYPE).
 *
 * Each is one element of a chain built by the parser's prepending: the head
 * is the element written last, and every element owns the elements behind
 * it.  The passes run over the chain from the element written first and
 * stop at the first that fails: a false return is a database failure, a
 * false flag an error of the text with its message in the environment's
 * error text.  A declaration without DEFAULT gets its type's default in the
 * type pass.  A declaration keeps its feature name as written (the database
 * lower-cases it).
 */
#ifndef MONADEX_TQL_TQL_FEATURE_DECLARATIONS_H
#define MONADEX_TQL_TQL_FEATURE_DECLARATIONS_H

#include <cstdint>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/omfdb/infos.h"
#include "monadex/tql/tql_expression.h"
#include "monadex/tql/tql_types.h"

class TQLExecEnv;

class FeatureDeclaration {
public:
  /* Takes the name, the type and the default (null when none was
   * written). */
  FeatureDeclaration(std::string* feature_name, TQLType* type, Expression* default_value,
                     bool is_computed, FeatureDeclaration* next);
  FeatureDeclaration(const FeatureDeclaration&) = delete;
  FeatureDeclaration& operator=(const FeatureDeclaration&) = delete;
  virtual ~FeatureDeclaration();

  FeatureDeclaration* getNext() const { return m_next.get(); }
  /* Links the chain written so far behind this declaration. */
  void setNext(FeatureDeclaration* next) { m_next.reset(next); }
  const std::string& getFeatureName() const { return *m_featureName; }
  const TQLType& getType() const { return *m_type; }
  const Expression* getDefault() const { return m_default.get(); }
  bool getIsComputed() const { return m_isComputed; }

  /* Over the chain: no computed name is declared; defaults are weeded. */
  virtual void weed(TQLExecEnv* env, bool& result);
  /* Over the chain: every enumeration used as a type exists. */
  bool symbolEnumerationExists(TQLExecEnv* env, bool& result);
  /* Over the chain: every constant given as an enumeration's default
   * exists. */
  bool symbolDefaultConstantExists(TQLExecEnv* env, bool& result);
  /* This declaration: the object type does not have the feature yet. */
  bool symbolFeatureNotExists(TQLExecEnv* env, id_d_t object_type_id, bool& result);
  /* Over the chain: the type codes. */
  bool typeFeatureTypes(TQLExecEnv* env, bool& result);
  /* Over the chain: defaults fit their types; missing ones are supplied. */
  bool typeDefaultValues(TQLExecEnv* env, bool& result);
  /* This declaration as the database takes it, its default as text. */
  bool makeFeatureInfo(TQLExecEnv* env, std::unique_ptr<FeatureInfo>& info) const;
  /* Over the chain: adds every feature to the object type. */
  bool exec(TQLExecEnv* env, const std::string& object_type_name, id_d_t object_type_id);

private:
  void checkNotImplicit(TQLExecEnv* env, bool& result) const;
  bool supplyDefault(TQLExecEnv* env, bool& result);

  std::unique_ptr<FeatureDeclaration> m_next;
  std::unique_ptr<std::string> m_featureName;
  std::unique_ptr<TQLType> m_type;
  std::unique_ptr<Expression> m_default;
  bool m_isComputed;
};

enum eFeatureUpdateKind : int32_t { kFeatureAdd = 0, kFeatureRemove = 2 };

class FeatureUpdate {
public:
  /* ADD: takes the declaration. */
  FeatureUpdate(FeatureDeclaration* declaration, FeatureUpdate* next);
  /* REMOVE: takes the name. */
  FeatureUpdate(std::string* feature_name, FeatureUpdate* next);
  FeatureUpdate(const FeatureUpdate&) = delete;
  FeatureUpdate& operator=(const FeatureUpdate&) = delete;
  virtual ~FeatureUpdate();

  FeatureUpdate* getNext() const { return m_next.get(); }
  void setNext(FeatureUpdate* next) { m_next.reset(next); }
  eFeatureUpdateKind getKind() const { return m_kind; }
  const FeatureDeclaration* getDeclaration() const { return m_declaration.get(); }
  /* The removed feature's name; an addition raises. */
  const std::string& getFeatureName() const;
  /* A removed feature's stored type, after symbolExistence. */
  FEATURE_TYPE getFeatureType() const { return m_featureType; }

  /* Each over the chain, from the update written first. */
  virtual void weed(TQLExecEnv* env, bool& result);
  bool symbolExistence(TQLExecEnv* env, id_d_t object_type_id, bool& result);
  bool symbolEnumerations(TQLExecEnv* env, bool& result);
  bool typeFeatureTypes(TQLExecEnv* env, bool& result);
  bool typeDefaultValues(TQLExecEnv* env, bool& result);
  virtual bool exec(TQLExecEnv* env, const std::string& object_type_name,
                    id_d_t object_type_id);

private:
  std::unique_ptr<FeatureUpdate> m_next;
  std::unique_ptr<FeatureDeclaration> m_declaration;
  std::unique_ptr<std::string> m_featureName;
  FEATURE_TYPE m_featureType;
  eFeatureUpdateKind m_kind;
};

#endif

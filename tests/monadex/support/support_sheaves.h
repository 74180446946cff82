/*
 * Hand-built query results: object blocks as the checking passes leave
 * them (object type, retrieval, features with their types and enumeration
 * constants) and matched objects carrying values, for the tests of sheaves,
 * their result forms and the statement result.
 */
#ifndef SUPPORT_SHEAVES_H
#define SUPPORT_SHEAVES_H

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/string_list.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/infos.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_query.h"
#include "monadex/query/tql_sheaf.h"

struct FeatureSpec {
  std::string name;
  FEATURE_TYPE type;
  std::string enum_name;                                  /* "" for none */
  std::vector<std::pair<int32_t, std::string>> constants; /* value -> name */
};

/* A block as the passes leave it, its features typed and their enumeration
 * constants known. */
inline ObjectBlockBase* makeBlock(const std::string& object_type, id_d_t object_type_id,
                                  eRetrieval retrieval,
                                  const std::vector<FeatureSpec>& features = {},
                                  const char* marks = nullptr) {
  Feature* list = nullptr;
  for (auto it = features.rbegin(); it != features.rend(); ++it) {
    list = new Feature(new std::string(it->name), nullptr, list);
  }
  ObjectBlockBase* block =
      new ObjectBlockBase(new std::string(object_type),
                          marks ? new std::string(marks) : nullptr, retrieval, list, false);
  block->setObjectTypeInfo(object_type_id, kORTMultipleRange, kMUTWithoutUniqueMonads);
  for (size_t i = 0; i < features.size(); ++i) {
    Feature* feature = block->getFeatureRetrievalFeature(static_cast<int32_t>(i));
    const FeatureSpec& spec = features[i];
    feature->setFeatureInfo(FeatureInfo(spec.name, "", spec.type, ""), spec.type);
    feature->setColumnType(kTCString, spec.enum_name);
    for (const auto& constant : spec.constants) {
      feature->addEnumConst(constant.first, constant.second);
    }
  }
  return block;
}

/* The copy kept with a result for a gap block. */
inline ObjectBlockBase* makeGapBlock(eRetrieval retrieval, const char* marks = nullptr) {
  return makeBlock(kPowMObjectTypeName, 0, retrieval, {}, marks);
}

inline SetOfMonads monads(std::initializer_list<std::pair<monad_m, monad_m>> ranges) {
  SetOfMonads som;
  for (const auto& range : ranges) {
    som.add(range.first, range.second);
  }
  return som;
}

inline OmfValue* integerListValue(eEVKind kind, std::initializer_list<int32_t> values) {
  IntegerList* list = new IntegerList();
  for (int32_t value : values) {
    list->addValueBack(value);
  }
  return new OmfValue(kind, list);
}

/* A straw of the given matched objects. */
inline Straw* makeStraw(std::initializer_list<MatchedObject*> mos) {
  Straw* straw = new Straw();
  for (MatchedObject* mo : mos) {
    straw->append(mo);
  }
  return straw;
}

inline Sheaf* makeSheaf(std::initializer_list<Straw*> straws) {
  ListOfStraws* list = new ListOfStraws();
  for (Straw* straw : straws) {
    list->appendStraw(straw);
  }
  return new Sheaf(list);
}

/* The blocks a result owns, to hand to its top-level sheaf. */
inline std::unique_ptr<ObjectBlockCopies> blockCopies(
    std::initializer_list<ObjectBlockBase*> blocks) {
  std::unique_ptr<ObjectBlockCopies> copies(new ObjectBlockCopies());
  for (ObjectBlockBase* block : blocks) {
    copies->emplace_back(block);
  }
  return copies;
}

#endif

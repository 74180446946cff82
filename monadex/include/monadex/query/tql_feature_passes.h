/*
 * The checking of one GET-list Feature node against the database: the
 * symbol pass (does the feature exist on the object type; its type,
 * default and enumeration constants) and the type pass's lookup of the
 * column type and enumeration name the results show.
 *
 * The conventions of the checking passes hold: false on a database
 * failure, result false (with the message appended to the environment's
 * error text) on a user's error.
 */
#ifndef MONADEX_QUERY_TQL_FEATURE_PASSES_H
#define MONADEX_QUERY_TQL_FEATURE_PASSES_H

#include "monadex/foundation/monadex_types.h"

class Feature;
class TQLExecEnv;

bool symbolFeatureNode(TQLExecEnv* env, Feature& feature, id_d_t object_type_id, bool& result);
bool lookupFeatureNodeEnumeration(TQLExecEnv* env, Feature& feature, bool& result);

#endif

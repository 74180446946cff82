/*
 * The URL of a submitted form (form_url.h).
 */
#include "form_url.h"

#include "quiz_url.h"

std::string MakeFormUrl(const std::map<std::string, std::string>& values,
                        const std::string& action) {
  std::string query;
  // The map iterates in ascending key order, so pairs come out sorted by name, with "&" only
  // between pairs.
  for (const auto& value : values) {
    if (!query.empty()) query += "&";
    query += EncodeUrlComponent(value.first) + "=" + EncodeUrlComponent(value.second);
  }
  return query.empty() ? action : action + "?" + query;
}

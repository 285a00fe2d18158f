#pragma once
// What a page posted to the test's server, read by dotted paths.
#include <json-glib/json-glib.h>

#include <string>

#include "handles.hpp"

namespace e2e {

class Report {
 public:
  explicit Report(const std::string& json);

  // "serving.root.type" → the node there, or null.
  [[nodiscard]] JsonNode* at(const std::string& path) const;
  // A string, boolean or integer as text; "<none>" when absent or not a value.
  [[nodiscard]] std::string text(const std::string& path) const;
  [[nodiscard]] bool has(const std::string& path) const;

 private:
  weft::Ref<JsonParser> parser_;
};

}  // namespace e2e

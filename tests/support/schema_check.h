#pragma once
// Validation of mirelprobe's JSON output against one definition of its schema,
// with RapidJSON's own validator; Keep leaves each document for an independent
// validator (validate_schema_docs.py) that runs after the tests.
#include <rapidjson/document.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "mirelprobe_schema_text.h"

namespace schema_check {

// Empty when json is valid against definitions/<definition>, else what fails where.
inline std::string Problem(const char* definition, const std::string& json) {
  rapidjson::Document full;
  full.Parse(kMirelprobeSchema);
  if (full.HasParseError() || !full.IsObject() || !full.HasMember("definitions")) return "the schema is not JSON";
  // A root that is only a reference to the one definition, beside all of them.
  rapidjson::Document root(rapidjson::kObjectType);
  auto& a = root.GetAllocator();
  root.AddMember("definitions", rapidjson::Value(full["definitions"], a), a);
  const std::string ref = std::string("#/definitions/") + definition;
  root.AddMember("$ref", rapidjson::Value(ref.c_str(), a), a);
  const rapidjson::SchemaDocument schema(root);

  rapidjson::Document doc;
  doc.Parse(json.c_str(), json.size());
  if (doc.HasParseError()) return "not JSON";
  rapidjson::SchemaValidator validator(schema);
  if (doc.Accept(validator)) return {};
  rapidjson::StringBuffer where, rule;
  validator.GetInvalidDocumentPointer().StringifyUriFragment(where);
  validator.GetInvalidSchemaPointer().StringifyUriFragment(rule);
  return std::string("at ") + where.GetString() + ": fails " + validator.GetInvalidSchemaKeyword() + " of " +
         rule.GetString();
}

// Writes json as <definition>-<n>.json into the folder MIRELPROBE_SCHEMA_DOCS names,
// when it is set; the tag (program and process) keeps runs apart in one folder.
inline void Keep(const char* definition, const std::string& json, const std::string& tag) {
  const char* folder = std::getenv("MIRELPROBE_SCHEMA_DOCS");
  if (!folder || !*folder) return;
  static unsigned counter = 0;
  const std::string path = std::string(folder) + "/" + definition + "-" + tag + "-" + std::to_string(++counter) + ".json";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(json.data(), 1, json.size(), f);
    std::fclose(f);
  }
}

}  // namespace schema_check

#pragma once
// A JSON parse that stops at the first value past a limit, before the document
// (or anything else) grows with it: deep nesting and floods of values cost no
// more than the limit allows.
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace mirelprobe {

struct JsonBounds {
  std::size_t depth = 0;   // nesting of arrays and objects
  std::size_t values = 0;  // values of every kind, members' names included
};

enum class JsonExcess { kNone, kDepth, kValues };

// Passes the parser's events on to inner until one goes past a bound; then the
// parse ends with kParseErrorTermination and Excess() says which bound it was.
template <class Inner>
class BoundedJsonHandler {
 public:
  BoundedJsonHandler(Inner& inner, JsonBounds bounds) : inner_(inner), bounds_(bounds) {}

  JsonExcess Excess() const { return excess_; }

  bool Null() { return Count() && inner_.Null(); }
  bool Bool(bool b) { return Count() && inner_.Bool(b); }
  bool Int(int i) { return Count() && inner_.Int(i); }
  bool Uint(unsigned u) { return Count() && inner_.Uint(u); }
  bool Int64(std::int64_t i) { return Count() && inner_.Int64(i); }
  bool Uint64(std::uint64_t u) { return Count() && inner_.Uint64(u); }
  bool Double(double d) { return Count() && inner_.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return Count() && inner_.RawNumber(s, n, copy); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return Count() && inner_.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return Count() && inner_.Key(s, n, copy); }
  bool StartObject() { return Open() && inner_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --depth_;
    return inner_.EndObject(n);
  }
  bool StartArray() { return Open() && inner_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth_;
    return inner_.EndArray(n);
  }

 private:
  bool Count() {
    if (++values_ <= bounds_.values) return true;
    excess_ = JsonExcess::kValues;
    return false;
  }
  bool Open() {
    if (!Count()) return false;
    if (++depth_ <= bounds_.depth) return true;
    excess_ = JsonExcess::kDepth;
    return false;
  }

  Inner& inner_;
  JsonBounds bounds_;
  std::size_t depth_ = 0;
  std::size_t values_ = 0;
  JsonExcess excess_ = JsonExcess::kNone;
};

// Takes every event and keeps nothing: a pass that only checks the bounds.
struct NoJsonHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NoJsonHandler> {};

// "nested deeper than 32 arrays and objects", "more than 262144 values".
inline std::string JsonExcessText(JsonExcess excess, const JsonBounds& bounds) {
  return excess == JsonExcess::kDepth
             ? "nested deeper than " + std::to_string(bounds.depth) + " arrays and objects"
             : "more than " + std::to_string(bounds.values) + " values";
}

}  // namespace mirelprobe

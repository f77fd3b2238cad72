#pragma once
// JSON helpers shared by the snapshot and the --json documents.
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core_interface.h"
#include "json_bounds.h"
#include "list_warnings.h"
#include "machine.h"
#include "note.h"
#include "text_format.h"

namespace mirelprobe {

using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;
// A document on the module's allocator, for the tool's own JSON files.
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<mirel::JsonHeapAllocator>,
                                                mirel::JsonHeapAllocator>;
using JsonValue = JsonDocument::ValueType;

constexpr int kReportVersion = 3;  // of the --json documents; --replay reads reports of 1 to 3

// One --json document: an object indented by two spaces that opens with "tool",
// "reportVersion" and "toolVersion", then "mode" unless it is null (an error has
// none). Text() closes the object and gives the document with a final line feed.
class ReportJson {
 public:
  explicit ReportJson(const char* mode);
  ReportJson(const ReportJson&) = delete;
  ReportJson& operator=(const ReportJson&) = delete;

  JsonWriter& writer() { return writer_; }
  std::string Text();

 private:
  rapidjson::StringBuffer buffer_;
  JsonWriter writer_;
};

// Parses a file's bytes into doc, stopping at the first value past bounds; on
// failure error says what is wrong and where, in one line.
bool ParseJsonWithin(const std::string& bytes, const JsonBounds& bounds, JsonDocument& doc, std::string& error);

// A number, or a text "0x..." of up to 8 hex digits.
bool ReadUint32(const JsonValue& v, std::uint32_t& out);
// An HRESULT: a signed or unsigned 32-bit number, or a hex text.
bool ReadHresult(const JsonValue& v, std::int32_t& out);

// Every text of a --json document that is not the tool's own goes out through
// here, made valid UTF-8 (each bad piece U+FFFD): the output always parses as UTF-8.
void WriteString(JsonWriter& w, const std::string& utf8);
// UTF-16 text (DXGI's names, keywords) as UTF-8: a lone surrogate becomes U+FFFD.
void WriteString(JsonWriter& w, std::u16string_view text);
void WriteHresult(JsonWriter& w, std::int32_t hr);

// capturedAt, toolVersion, dllFileVersion, windows: those that are known.
void WriteMachineContext(JsonWriter& w, const Machine& m);

// The "adapters" array of a snapshot and of a report alike: each described
// adapter (index, description and descriptionUnits when UTF-8 cannot carry it,
// vendorId, deviceId) with its context (memory sizes, LUID, driver version); a
// report adds the vendor's name and whether it has the software render
// adapter's ids.
void WriteAdapters(JsonWriter& w, const Machine& m, bool withSoftware);

// The "keywords" member: where the list came from ("built-in", "file", "report"),
// its file when one is given, and its entries.
void WriteKeywords(JsonWriter& w, const std::string& source, const std::string* file,
                   const mirel::KeywordList& keywords);

// The "keywords" member for this list: its file only when it came from one.
void WriteListInUse(JsonWriter& w, const ListInUse& list);

// The "warnings" member: [{"code": ..., "text": ...}, ...].
// A note as {code, text}, the one shape every document gives it.
void WriteNote(JsonWriter& w, const Note& n);
void WriteWarnings(JsonWriter& w, const std::vector<Note>& warnings);

// [{"index": 1, "hr": "0x80004005"}, ...]
void WriteDescFailures(JsonWriter& w, const std::vector<DescFailure>& failures);

}  // namespace mirelprobe

/*
 * Parses JSON input under bounds and builds the tool's JSON output through one pretty writer.
 * ReportJson opens the root object in its constructor and closes it in Text(); between the two,
 * the Write functions add to whatever object or array is open, so each relies on its caller for
 * the writer's position. Machine, keyword and note texts go through the WriteString overloads,
 * which hand the writer valid UTF-8. On the way in, ParseJsonWithin fills a document, and
 * ReadUint32 and ReadHresult then take numbers from its values.
 */
#include "json_util.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/encodedstream.h>

#include <cstdio>
#include <utility>

#include "core_interface.h"
#include "vendor_names.h"

#ifndef MIRELPROBE_VERSION
#define MIRELPROBE_VERSION "0"
#endif

namespace mirelprobe {

// The writer keeps a pointer to buffer_, so buffer_ has to stay declared before it and live as
// long.
ReportJson::ReportJson(const char* mode) : writer_(buffer_) {
  writer_.SetIndent(' ', 2);
  writer_.StartObject();
  writer_.Key("tool");
  writer_.String("mirelprobe");
  writer_.Key("reportVersion");
  writer_.Int(kReportVersion);
  writer_.Key("toolVersion");
  writer_.String(MIRELPROBE_VERSION);
  if (mode) {
    writer_.Key("mode");
    writer_.String(mode);
  }
}

// Call once, after every nested object and array is closed: EndObject ends the root here, and a
// second call would have no object left to end.
std::string ReportJson::Text() {
  writer_.EndObject();
  return std::string(buffer_.GetString(), buffer_.GetSize()) + "\n";
}

// The reader and excess live outside the lambda because the outcome is read after Populate
// returns. When the lambda gives false, Populate leaves doc's earlier value in place.
bool ParseJsonWithin(const std::string& bytes, const JsonBounds& bounds, JsonDocument& doc, std::string& error) {
  mirel::JsonHeapAllocator stackAllocator;
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, mirel::JsonHeapAllocator> reader(&stackAllocator);
  JsonExcess excess = JsonExcess::kNone;
  auto parse = [&](JsonDocument& into) {
    BoundedJsonHandler<JsonDocument> handler(into, bounds);
    rapidjson::MemoryStream bytesIn(bytes.data(), bytes.size());
    // This stream skips a UTF-8 byte-order mark, which still counts in the error offset, as that
    // is measured from the start of bytes.
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytesIn);
    // Iterative parsing keeps the nesting on the reader's heap stack, so deep input does not use
    // up the call stack.
    reader.Parse<rapidjson::kParseIterativeFlag>(in, handler);
    excess = handler.Excess();
    return !reader.HasParseError();
  };
  doc.Populate(parse);
  if (!reader.HasParseError()) return true;
  const std::size_t at = reader.GetErrorOffset();
  const std::string where = " (at " + LineAndColumn(bytes, at) + ", offset " + std::to_string(at) + ")";
  // A handler that stops the parse leaves only rapidjson's general termination error, so the
  // excess is looked at first to name the bound that was passed.
  error = excess != JsonExcess::kNone ? JsonExcessText(excess, bounds) + where
                                      : std::string("not valid JSON: ") + rapidjson::GetParseError_En(reader.GetParseErrorCode()) + where;
  return false;
}

// out is written only on success. Negative, fractional and wider numbers fail IsUint, and then the
// string test.
bool ReadUint32(const JsonValue& v, std::uint32_t& out) {
  if (v.IsUint()) {
    out = v.GetUint();
    return true;
  }
  if (!v.IsString()) return false;
  const char* s = v.GetString();
  const rapidjson::SizeType n = v.GetStringLength();
  // Two characters of prefix and 1 to 8 digits: the length test makes s[0] and s[1] readable and
  // keeps the shifts below within 32 bits.
  if (n < 3 || n > 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
  std::uint32_t value = 0;
  for (rapidjson::SizeType i = 2; i < n; ++i) {
    const char c = s[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    // "0x1F" goes from 0 to 1, then to 1 * 16 + 15 = 31.
    value = value << 4 | digit;
  }
  out = value;
  return true;
}

// A failure code may come signed (-2147467259), unsigned (2147500037) or as "0x80004005"; the
// first passes IsInt, the others go through ReadUint32, and all three give the same value.
bool ReadHresult(const JsonValue& v, std::int32_t& out) {
  if (v.IsInt()) {
    out = v.GetInt();
    return true;
  }
  std::uint32_t bits;
  if (!ReadUint32(v, bits)) return false;
  out = static_cast<std::int32_t>(bits);
  return true;
}

void WriteString(JsonWriter& w, const std::string& utf8) {
  const std::string clean = CleanUtf8(utf8);
  w.String(clean.data(), static_cast<rapidjson::SizeType>(clean.size()));
}

void WriteString(JsonWriter& w, std::u16string_view text) {
  // The conversion's output is valid UTF-8 already.
  const std::string utf8 = mirel::ConvertWideToUtf8(text);
  w.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
}

// The cast keeps the bits, so a negative result is written as hex without a sign, in a form
// ReadHresult takes back.
void WriteHresult(JsonWriter& w, std::int32_t hr) { WriteString(w, HexText(static_cast<std::uint32_t>(hr))); }

void WriteMachineContext(JsonWriter& w, const Machine& m) {
  const std::pair<const char*, const std::string*> texts[] = {
      {"capturedAt", &m.capturedAt}, {"toolVersion", &m.toolVersion}, {"dllFileVersion", &m.dllFileVersion}};
  for (const auto& t : texts) {
    // An empty text means not known: its key is left out rather than written as "".
    if (t.second->empty()) continue;
    w.Key(t.first);
    WriteString(w, *t.second);
  }
  if (m.windows.known) {
    w.Key("windows");
    w.StartObject();
    w.Key("major");
    w.Int(m.windows.major);
    w.Key("minor");
    w.Int(m.windows.minor);
    w.Key("build");
    w.Int(m.windows.build);
    w.Key("class");
    // Worked out from the three numbers at each writing, not stored in the machine.
    w.String(WindowsVersionName(mirel::ClassifyWindowsVersion(m.windows.major, m.windows.minor, m.windows.build)));
    w.EndObject();
  }
}

namespace {

// Writes members only; the caller opens and closes the adapter's object.
void WriteAdapterFields(JsonWriter& w, const AdapterRecord& a) {
  w.Key("index");
  w.Uint(a.index);
  w.Key("description");
  WriteString(w, a.description.view());
  if (!RoundTripsAsUtf8(a.description.view())) {
    // Lone surrogates have no UTF-8 form: keep the exact units beside the readable text.
    w.Key("descriptionUnits");
    w.StartArray();
    // Each unit goes out as a number, so a lone 0xD800 is kept as 55296.
    for (char16_t u : a.description) w.Uint(u);
    w.EndArray();
  }
  w.Key("vendorId");
  WriteString(w, HexText(a.vendorId));
  w.Key("deviceId");
  WriteString(w, HexText(a.deviceId));
}

void WriteAdapterContext(JsonWriter& w, const AdapterContext* c) {
  // An adapter without a context gets none of these members, not zeros.
  if (!c) return;
  w.Key("dedicatedVideoMemory");
  w.Uint64(c->dedicatedVideoMemory);
  w.Key("dedicatedSystemMemory");
  w.Uint64(c->dedicatedSystemMemory);
  w.Key("sharedSystemMemory");
  w.Uint64(c->sharedSystemMemory);
  w.Key("luid");
  w.StartObject();
  w.Key("highPart");
  w.Int(c->luidHigh);
  w.Key("lowPart");
  w.Uint(c->luidLow);
  w.EndObject();
  if (c->hasDriverVersion) {
    w.Key("driverVersion");
    WriteString(w, DriverVersionText(c->driverVersion));
  }
  // Tested apart from the version, so either member, both or neither may appear.
  if (c->hasDriverResult) {
    w.Key("driverVersionError");
    WriteHresult(w, c->driverResult);
  }
}

}  // namespace

void WriteAdapters(JsonWriter& w, const Machine& m, bool withSoftware) {
  w.Key("adapters");
  w.StartArray();
  for (const auto& a : m.enumeration.records) {
    w.StartObject();
    WriteAdapterFields(w, a);
    // Looked up by the adapter's own index, not by its position in the array.
    WriteAdapterContext(w, ContextOf(m, a.index));
    if (withSoftware) {
      // An unknown vendor has no vendorName member, while "software" is written for every adapter
      // of a report.
      if (const char* vendor = VendorName(a.vendorId)) {
        w.Key("vendorName");
        w.String(vendor);
      }
      w.Key("software");
      w.Bool(HasSoftwareIds(a));
    }
    w.EndObject();
  }
  w.EndArray();
}

void WriteKeywords(JsonWriter& w, const std::string& source, const std::string* file,
                   const mirel::KeywordList& keywords) {
  w.Key("keywords");
  w.StartObject();
  w.Key("source");
  WriteString(w, source);
  if (file) {
    w.Key("file");
    WriteString(w, *file);
  }
  w.Key("entries");
  w.StartArray();
  for (std::u16string_view k : keywords) WriteString(w, k);
  w.EndArray();
  w.EndObject();
}

// list.keywords must not be null, as it is dereferenced here.
void WriteListInUse(JsonWriter& w, const ListInUse& list) {
  WriteKeywords(w, list.source, list.file.empty() ? nullptr : &list.file, *list.keywords);
}

void WriteNote(JsonWriter& w, const Note& n) {
  w.StartObject();
  w.Key("code");
  WriteString(w, n.code);
  w.Key("text");
  WriteString(w, n.text);
  w.EndObject();
}

void WriteWarnings(JsonWriter& w, const std::vector<Note>& warnings) {
  w.Key("warnings");
  w.StartArray();
  for (const Note& n : warnings) {
    WriteNote(w, n);
  }
  w.EndArray();
}

// Unlike WriteWarnings, this writes the bare array: inside an object the caller writes the key
// first.
void WriteDescFailures(JsonWriter& w, const std::vector<DescFailure>& failures) {
  w.StartArray();
  for (const auto& d : failures) {
    w.StartObject();
    w.Key("index");
    w.Uint(d.index);
    w.Key("hr");
    WriteHresult(w, d.result);
    w.EndObject();
  }
  w.EndArray();
}

}  // namespace mirelprobe

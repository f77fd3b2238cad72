/*
 * Reads a recorded machine from JSON and writes one back in the same format. Parsing goes in two
 * steps: the text becomes a JSON document, then a reader walks it member by member, checking type,
 * range and consistency while it fills the machine. The first problem stops the walk and is
 * reported with the place where it was found. Writing leaves out optional members that hold
 * nothing, which the reader takes as their defaults.
 */
#include "snapshot.h"

#include <rapidjson/error/en.h>

#include "diagnostics/text_convert.h"
#include "gpu/vga_list_json.h"
#include "json_util.h"
#include "keyword_check.h"

namespace mirelprobe {

namespace {

using Value = mirel::JsonValue;

struct Reader {
  std::string error;

  // Returns false so that a check can report and leave in one statement. The first message stays,
  // even if a caller fails again on the way out.
  bool Fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = where + ": " + what;
    return false;
  }

  // A null pointer means the member is absent; a JSON null is a value that is present and goes on
  // to the type checks.
  const Value* Member(const Value& object, const char* name) {
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
  }

  bool Index(const Value& v, const std::string& where, std::uint32_t& out) {
    // IsUint turns away negative numbers, fractions and texts, so GetUint below is valid.
    if (!v.IsUint()) return Fail(where, "expected a whole number from 0 to 4294967295");
    out = v.GetUint();
    return true;
  }

  bool Id(const Value* v, const std::string& where, std::uint32_t& out) {
    if (!v) return Fail(where, "missing");
    if (!ReadUint32(*v, out)) return Fail(where, "expected a number or a hex text such as \"0x10DE\"");
    return true;
  }

  bool FailureCode(const Value* v, const std::string& where, std::int32_t& out) {
    if (!v) return Fail(where, "missing");
    if (!ReadHresult(*v, out)) return Fail(where, "expected an HRESULT, a number or a hex text such as \"0x80004005\"");
    // The top bit marks failure: 0x80004005 is negative and passes, while 1 is a success code and
    // is refused.
    if (out >= 0) return Fail(where, "an HRESULT that reports a failure must be negative (0x80000000 and above)");
    return true;
  }

  bool Description(const Value& adapter, const std::string& where, std::u16string& out) {
    const Value* text = Member(adapter, "description");
    if (!text) return Fail(where + ".description", "missing");
    if (!text->IsString()) return Fail(where + ".description", "expected a string");
    out = mirel::ConvertUtf8ToWide(text->GetString(), text->GetStringLength());
    // Raw units replace the converted text, since UTF-8 cannot carry a lone surrogate that a
    // UTF-16 name may hold. [65, 66] gives "AB". description is still required beside them.
    if (const Value* units = Member(adapter, "descriptionUnits")) {
      const std::string at = where + ".descriptionUnits";
      if (!units->IsArray()) return Fail(at, "expected an array of UTF-16 units");
      out.clear();
      for (const Value& u : units->GetArray()) {
        if (!u.IsUint() || u.GetUint() > 0xFFFF) return Fail(at, "expected UTF-16 units from 0 to 65535");
        out.push_back(static_cast<char16_t>(u.GetUint()));
      }
    }
    // Checked after both sources, so the limit counts UTF-16 units whichever was used; a character
    // outside the basic plane takes two.
    if (out.size() > kMaxDescriptionUnits) {
      return Fail(where + ".description", "longer than the 127 UTF-16 units DXGI can report");
    }
    if (out.find(u'\0') != std::u16string::npos) {
      return Fail(where + ".description", "holds a NUL, which DXGI's name cannot contain");
    }
    return true;
  }

  bool Adapter(const Value& v, const std::string& where, AdapterRecord& a) {
    if (!v.IsObject()) return Fail(where, "expected an object");
    const Value* index = Member(v, "index");
    if (!index) return Fail(where + ".index", "missing");
    // Evaluation stops at the first failing part, so a may be half filled when this returns false;
    // the caller then drops it.
    return Index(*index, where + ".index", a.index) && Description(v, where, a.description) &&
           Id(Member(v, "vendorId"), where + ".vendorId", a.vendorId) &&
           Id(Member(v, "deviceId"), where + ".deviceId", a.deviceId);
  }

  // m must come in with its default values: absent optional members leave their fields untouched,
  // and list entries are appended.
  bool Read(const Value& root, Machine& m) {
    if (!root.IsObject()) return Fail("root", std::string("expected an object, found ") + JsonTypeName(root.GetType()));
    const Value* format = Member(root, "format");
    // The format is tested before the version, so unrelated JSON is called that and not a wrong
    // version. Using the stored length means a NUL inside the text cannot cut it short and make it
    // match.
    if (!format || !format->IsString() ||
        std::string(format->GetString(), format->GetStringLength()) != kSnapshotFormat) {
      return Fail("format", std::string("not \"") + kSnapshotFormat + "\": this is not a mirelprobe snapshot");
    }
    const Value* version = Member(root, "version");
    if (!version || !version->IsInt()) return Fail("version", "expected a number");
    // Only the exact version is read, neither older nor newer.
    if (version->GetInt() != kSnapshotVersion) {
      return Fail("version", std::to_string(version->GetInt()) + " is not the version this tool reads (" +
                                 std::to_string(kSnapshotVersion) + ")");
    }
    if (const Value* iface = Member(root, "factoryInterface")) {
      if (!iface->IsString()) return Fail("factoryInterface", "expected a string");
      m.factoryInterface = iface->GetString();
    }
    if (const Value* ex = Member(root, "exception")) {
      if (!ex->IsBool()) return Fail("exception", "expected true or false");
      m.exception = ex->GetBool();
    }
    if (const Value* end = Member(root, "endResult")) {
      if (!ReadHresult(*end, m.endResult)) return Fail("endResult", "expected an HRESULT");
      // Any other code is accepted, positive ones included.
      if (m.endResult == 0) return Fail("endResult", "S_OK delivers an adapter, it cannot end the enumeration");
      m.hasEndResult = true;
    }
    if (const Value* factory = Member(root, "factoryError")) {
      if (!FailureCode(factory, "factoryError", m.factoryHr)) return false;
      m.factoryFailed = true;
    }

    const Value* adapters = Member(root, "adapters");
    // Required even when there are none, so a missing list is not mistaken for a machine without
    // adapters.
    if (!adapters || !adapters->IsArray()) return Fail("adapters", "expected an array (empty for no adapter)");
    for (rapidjson::SizeType i = 0; i < adapters->Size(); ++i) {
      const std::string where = "adapters[" + std::to_string(i) + "]";
      AdapterRecord a;
      if (!Adapter((*adapters)[i], where, a)) return false;
      // Indexes must strictly rise, but gaps are allowed: 0 then 2 is fine, as 1 may be among the
      // failed descriptions, while 0 then 0 is refused. The human report's merge of both lists
      // relies on this order.
      if (!m.adapters.empty() && a.index <= m.adapters.back().index) {
        return Fail(where + ".index", "indexes must rise in enumeration order");
      }
      m.adapters.push_back(std::move(a));
    }

    if (const Value* failures = Member(root, "descFailures")) {
      if (!failures->IsArray()) return Fail("descFailures", "expected an array");
      for (rapidjson::SizeType i = 0; i < failures->Size(); ++i) {
        const std::string where = "descFailures[" + std::to_string(i) + "]";
        const Value& f = (*failures)[i];
        if (!f.IsObject()) return Fail(where, "expected an object");
        DescFailure d;
        const Value* index = Member(f, "index");
        if (!index) return Fail(where + ".index", "missing");
        if (!Index(*index, where + ".index", d.index) || !FailureCode(Member(f, "hr"), where + ".hr", d.result)) {
          return false;
        }
        // An index was either described or failed, never both. The adapters must therefore be read
        // in full before this point.
        for (const auto& a : m.adapters) {
          if (a.index == d.index) return Fail(where + ".index", "an adapter with this index was described");
        }
        for (const auto& other : m.descFailures) {
          if (other.index == d.index) return Fail(where + ".index", "listed twice");
        }
        m.descFailures.push_back(d);
      }
    }

    // Needs all members read, as it compares them: without a factory no enumeration could have
    // produced adapters, failures or an exception.
    if (m.factoryFailed && (!m.adapters.empty() || !m.descFailures.empty() || m.exception)) {
      return Fail("factoryError", "a machine whose factory failed has no adapters and no exception");
    }
    return true;
  }
};

}  // namespace

SnapshotRead ParseSnapshot(const std::string& bytes) {
  SnapshotRead result;
  // The module's document type: its allocator throws when memory runs out rather than returning null.
  mirel::JsonDocument doc;
  // The iterative parser keeps its own stack on the heap, so deeply nested input does not exhaust
  // the call stack.
  doc.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
  if (doc.HasParseError()) {
    result.error = std::string("not valid JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                   " (at offset " + std::to_string(doc.GetErrorOffset()) + ")";
    return result;
  }
  Reader reader;
  result.ok = reader.Read(doc, result.machine);
  if (!result.ok) {
    result.error = reader.error;
    // Clears what was read before the error, so a caller never sees part of a machine.
    result.machine = Machine();
  }
  return result;
}

// Members are written under the names and in the forms the reader expects, so a captured machine
// can be replayed.
std::string WriteSnapshot(const Machine& m) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.SetIndent(' ', 2);
  w.StartObject();
  w.Key("format");
  w.String(kSnapshotFormat);
  w.Key("version");
  w.Int(kSnapshotVersion);
  if (!m.factoryInterface.empty()) {
    w.Key("factoryInterface");
    WriteString(w, m.factoryInterface);
  }
  // The failure code's presence is the flag: the reader sets factoryFailed when it finds this
  // member.
  if (m.factoryFailed) {
    w.Key("factoryError");
    WriteHresult(w, m.factoryHr);
  }
  if (m.exception) {
    w.Key("exception");
    w.Bool(true);
  }
  if (m.hasEndResult) {
    w.Key("endResult");
    WriteHresult(w, m.endResult);
  }
  // Written even when empty, because the reader insists on it.
  w.Key("adapters");
  w.StartArray();
  for (const auto& a : m.adapters) {
    w.StartObject();
    WriteAdapterFields(w, a);
    w.EndObject();
  }
  w.EndArray();
  if (!m.descFailures.empty()) {
    w.Key("descFailures");
    WriteDescFailures(w, m.descFailures);
  }
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace mirelprobe

/*
 * Turns the JSON of a snapshot or a single-run report into a Machine, and writes a Machine out as
 * a snapshot. A read tries ReadPlainSnapshot first; if that declines, ParseSnapshotDocument parses
 * the same bytes under limits on size, depth and number of values and walks the result with
 * Reader. Reader's methods return false at a fault and leave its text in error, and that bool
 * travels up through chains of && and ||. A failed parse hands back an empty Machine and Recorded,
 * not a half-filled one.
 */
#include "snapshot.h"

#include <rapidjson/error/en.h>

#include <cstdio>
#include <new>

#include "core_interface.h"
#include "json_util.h"
#include "keyword_check.h"
#include "second_opinion.h"
#include "second_opinion_json.h"
#include "snapshot_plain.h"
#include "text_file.h"

namespace mirelprobe {

namespace {

using Value = JsonValue;

// The file's fault, not the tool's: it needs more memory than is left.
constexpr const char* kNoMemory = "too large for the memory left";

// By hand rather than through the schema's validator: the schema states what the
// tool writes, while this reads older versions and hand-made snapshots too (ids
// as numbers, null for "none", members it does not know), and says what is wrong
// in words a user can act on, which RapidJSON's validator (a pointer and a
// keyword) does not.
struct Reader {
  // Empty until something fails.
  std::string error;

  bool Fail(const std::string& where, const std::string& what) {
    // The first message stays, so a later, more general failure cannot cover the one that names
    // the exact field.
    if (error.empty()) error = where + ": " + what;
    return false;
  }

  // Null means the member is absent; a member whose value is JSON null still gives a pointer,
  // unlike with Present. The value passed in must be an object, since FindMember requires one.
  const Value* Member(const Value& object, const char* name) {
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
  }

  // where + member names the field; built only when it is wrong, as most fields are right.
  bool Index(const Value& v, const std::string& where, const char* member, std::uint32_t& out) {
    if (!v.IsUint()) return Fail(where + member, "expected a whole number from 0 to 4294967295");
    out = v.GetUint();
    return true;
  }

  // Takes a pointer so that Member's answer can be passed straight in, with absence reported here
  // under the field's name.
  bool Id(const Value* v, const std::string& where, const char* member, std::uint32_t& out) {
    if (!v) return Fail(where + member, "missing");
    if (!ReadUint32(*v, out)) return Fail(where + member, "expected a number or a hex text such as \"0x10DE\"");
    return true;
  }

  bool FailureCode(const Value* v, const std::string& where, std::int32_t& out) {
    if (!v) return Fail(where, "missing");
    if (!ReadHresult(*v, out)) return Fail(where, "expected an HRESULT, a number or a hex text such as \"0x80004005\"");
    // The top bit of an HRESULT marks failure, so 0x80004005 is negative as an int32, while S_OK
    // (0) and S_FALSE (1) are refused.
    if (out >= 0) return Fail(where, "an HRESULT that reports a failure must be negative (0x80000000 and above)");
    return true;
  }

  // descriptionUnits, when given, replaces the text unit for unit. It can carry a name with an
  // unpaired surrogate, which valid UTF-8 cannot express. The description itself is required even
  // then, and the length and NUL checks apply to whichever of the two was kept.
  bool Description(const Value& adapter, const std::string& where, std::u16string& out) {
    const Value* text = Member(adapter, "description");
    if (!text) return Fail(where + ".description", "missing");
    if (!text->IsString()) return Fail(where + ".description", "expected a string");
    out = mirel::ConvertUtf8ToWide(text->GetString(), text->GetStringLength());
    if (const Value* units = Member(adapter, "descriptionUnits")) {
      const std::string at = where + ".descriptionUnits";
      if (!units->IsArray()) return Fail(at, "expected an array of UTF-16 units");
      out.clear();
      for (const Value& u : units->GetArray()) {
        // The range is checked before the cast, which would otherwise cut 65601 down to 65 and
        // turn it into "A".
        if (!u.IsUint() || u.GetUint() > 0xFFFF) return Fail(at, "expected UTF-16 units from 0 to 65535");
        out.push_back(static_cast<char16_t>(u.GetUint()));
      }
    }
    // The module's bound: a full field without a terminator is kept whole.
    if (out.size() > mirel::AdapterName::kCapacity) {
      return Fail(where + ".description",
                  "longer than the " + std::to_string(mirel::AdapterName::kCapacity) + " UTF-16 units DXGI can report");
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
    std::u16string description;
    // Index and description come first, then the ids, so with several faults in one adapter the
    // message names the earliest in this order.
    if (!Index(*index, where, ".index", a.index) || !Description(v, where, description)) return false;
    a.description = description;  // fits: Description checked its length
    return Id(Member(v, "vendorId"), where, ".vendorId", a.vendorId) &&
           Id(Member(v, "deviceId"), where, ".deviceId", a.deviceId);
  }

  // A member that is there and not null (a --json report writes null for "none").
  const Value* Present(const Value& object, const char* name) {
    const Value* v = Member(object, name);
    return v && !v->IsNull() ? v : nullptr;
  }

  // most: the bytes a text of the machine's context may have, since every report carries it on.
  bool Text(const Value& object, const char* name, std::string& out, std::size_t most = kMaxReportBytes) {
    // An absent or null member leaves out as it was and still succeeds, so callers pass a string
    // that already holds the default they want.
    if (const Value* v = Present(object, name)) {
      if (!v->IsString()) return Fail(name, "expected a string");
      if (v->GetStringLength() > most) return Fail(name, "longer than " + std::to_string(most) + " bytes");
      // The length is passed along so that a NUL inside the text does not end it early.
      out.assign(v->GetString(), v->GetStringLength());
    }
    return true;
  }

  bool Windows(const Value& root, WindowsInfo& w) {
    const Value* v = Present(root, "windows");
    if (!v) return true;
    if (!v->IsObject()) return Fail("windows", "expected an object");
    // The two arrays run in step. Once "windows" is present all three numbers are required, and
    // known is set only after the last of them, so a partial version does not count as known.
    std::int32_t* fields[] = {&w.major, &w.minor, &w.build};
    const char* names[] = {"major", "minor", "build"};
    for (int i = 0; i < 3; ++i) {
      const Value* n = Member(*v, names[i]);
      if (!n || !n->IsInt()) return Fail(std::string("windows.") + names[i], "expected a whole number");
      *fields[i] = n->GetInt();
    }
    w.known = true;  // "class" is written for people; it is worked out again from the numbers
    return true;
  }

  bool Bytes(const Value& adapter, const std::string& where, const char* name, std::uint64_t& out) {
    // An absent size keeps the value out already had. Sizes are read as 64-bit, since 8 GiB of
    // video memory (8589934592) does not fit in 32 bits.
    const Value* v = Present(adapter, name);
    if (!v) return true;
    if (!v->IsUint64()) return Fail(where + "." + name, "expected a size in bytes");
    out = v->GetUint64();
    return true;
  }

  // The fields beside the assessment's; all optional, since older snapshots lack them.
  bool Context(const Value& v, const std::string& where, std::uint32_t index, Machine& m) {
    static const char* const kFields[] = {"dedicatedVideoMemory", "dedicatedSystemMemory", "sharedSystemMemory", "luid",
                                          "driverVersion", "driverVersionError"};
    bool any = false;
    // An adapter with none of these fields gets no context entry. The context list can therefore
    // be shorter than the records, and an entry is tied to its adapter by index, not by position.
    for (const char* f : kFields) any = any || Present(v, f);
    if (!any) return true;
    AdapterContext c;
    c.index = index;
    if (!Bytes(v, where, "dedicatedVideoMemory", c.dedicatedVideoMemory) ||
        !Bytes(v, where, "dedicatedSystemMemory", c.dedicatedSystemMemory) ||
        !Bytes(v, where, "sharedSystemMemory", c.sharedSystemMemory)) {
      return false;
    }
    if (const Value* luid = Present(v, "luid")) {
      // Member may be asked only about an object, so any other kind of value gives null here and
      // ends in the same message as a missing half.
      const Value* high = luid->IsObject() ? Member(*luid, "highPart") : nullptr;
      const Value* low = luid->IsObject() ? Member(*luid, "lowPart") : nullptr;
      if (!high || !low || !high->IsInt() || !low->IsUint()) {
        return Fail(where + ".luid", "expected {\"highPart\": a signed number, \"lowPart\": an unsigned number}");
      }
      c.luidHigh = high->GetInt();
      c.luidLow = low->GetUint();
    }
    if (const Value* version = Present(v, "driverVersion")) {
      unsigned parts[4];
      char tail;
      // The order of these tests matters: the value must be a string before its text is read, and
      // parts is compared only after one of the two parsers has filled all four numbers. The %c
      // catches anything after the fourth number: "31.0.101.4502" converts 4 items,
      // "31.0.101.4502x" converts 5 and "31.0.101" only 3, so the last two are refused.
      if (!version->IsString() ||
          (!PlainVersion(version->GetString(), version->GetStringLength(), parts) &&  // any other text as sscanf decides
           std::sscanf(version->GetString(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) ||
          parts[0] > 0xFFFF || parts[1] > 0xFFFF || parts[2] > 0xFFFF || parts[3] > 0xFFFF) {
        return Fail(where + ".driverVersion", "expected four numbers up to 65535, such as \"31.0.101.4502\"");
      }
      c.hasDriverVersion = true;
      // Sixteen bits for each part, the first on top: 31.0.101.4502 becomes 0x001F000000651196.
      // The upper parts are widened first, as a 32-bit value cannot be shifted by 32 or 48. The
      // limit of 65535 above keeps one part from spilling into the next.
      c.driverVersion = static_cast<std::uint64_t>(parts[0]) << 48 | static_cast<std::uint64_t>(parts[1]) << 32 |
                        static_cast<std::uint64_t>(parts[2]) << 16 | parts[3];
    }
    // The version and its error each have a flag of their own, so 0 in either need not stand for
    // "not given".
    if (const Value* hr = Present(v, "driverVersionError")) {
      if (!ReadHresult(*hr, c.driverResult)) return Fail(where + ".driverVersionError", "expected an HRESULT");
      c.hasDriverResult = true;
    }
    m.context.push_back(c);
    return true;
  }

  // Borrowed from the caller and set before Read: ReadRecorded dereferences it for a report, while
  // a snapshot's path does not touch it.
  Recorded* recorded = nullptr;

  bool ReadVerdict(const Value& v, const std::string& where, Verdict& out) {
    // Each member is looked up only if v is an object, so one message covers a wrong type, a
    // missing member and a wrong member.
    const Value* discrete = v.IsObject() ? Member(v, "discrete") : nullptr;
    const Value* unsupported = v.IsObject() ? Member(v, "unsupported") : nullptr;
    const Value* name = v.IsObject() ? Member(v, "name") : nullptr;
    if (!discrete || !discrete->IsBool() || !unsupported || !unsupported->IsBool() || !name ||
        !(name->IsString() || name->IsNull())) {
      return Fail(where, "expected {\"discrete\": true or false, \"unsupported\": true or false, \"name\": a string or null}");
    }
    out.discrete = discrete->GetBool();
    out.unsupported = unsupported->GetBool();
    // Keeps a null name apart from an empty string, which would both leave out.name empty.
    out.nameWritten = name->IsString();
    if (out.nameWritten) out.name.assign(name->GetString(), name->GetStringLength());
    return true;
  }

  // A report's verdict and keyword list; both optional (version 1 has neither list nor source).
  bool ReadRecorded(const Value& root) {
    Recorded& r = *recorded;
    // Set before anything else is read, so a Recorded whose report is false has nothing else
    // filled in from here; ParseSnapshotInto relies on that when it reuses one.
    r.report = true;
    if (!Text(root, "mode", r.mode, kMostContextBytes)) return false;
    if (const Value* v = Present(root, "verdict")) {
      if (!ReadVerdict(*v, "verdict", r.verdict)) return false;
      r.hasVerdict = true;
    }
    const Value* k = Present(root, "keywords");
    if (!k) return true;
    const Value* entries = k->IsObject() ? Member(*k, "entries") : nullptr;
    // A report may leave keywords out altogether, but one that has the member must list at least
    // one keyword.
    if (!entries || !entries->IsArray() || entries->Empty()) {
      return Fail("keywords.entries", "expected the array of keywords the report was made with");
    }
    for (const Value& e : entries->GetArray()) {
      if (!e.IsString()) return Fail("keywords.entries", "expected strings");
      r.keywords.push_back_utf8(e.GetString(), e.GetStringLength());
    }
    r.hasKeywords = true;
    std::string source, file;
    if (!Text(*k, "source", source) || !Text(*k, "file", file)) return false;
    // Source "file" with file "words.txt" gives "file words.txt", a source alone is kept as it is,
    // and with neither the origin is "unknown".
    r.keywordOrigin = file.empty() ? (source.empty() ? std::string("unknown") : source) : source + " " + file;
    return true;
  }

  // A --json report of a single run, which carries the same machine as a snapshot.
  bool ReportHeader(const Value& root) {
    const Value* version = Member(root, "reportVersion");
    if (!version || !version->IsInt()) return Fail("reportVersion", "expected a number");
    // Reports are accepted from version 1 up to the current one, unlike snapshots, whose version
    // must match exactly.
    if (version->GetInt() < 1 || version->GetInt() > kReportVersion) {
      return Fail("reportVersion", std::to_string(version->GetInt()) + " is not a version this tool reads (1 to " +
                                       std::to_string(kReportVersion) + ")");
    }
    // Asked with Member, not Present, so even a null "error" refuses the report.
    if (Member(root, "error")) return Fail("error", "this report holds an error, not a machine");
    std::string mode;
    // Read into a local here only to decide whether the document describes one machine;
    // ReadRecorded reads it again to keep it. A report without a mode passes.
    if (!Text(root, "mode", mode, kMostContextBytes)) return false;
    if (!mode.empty() && mode != "dll" && mode != "replay") {
      return Fail("mode", "this is a " + Shown(mode) + " document, which holds no one machine");
    }
    return ReadRecorded(root);
  }

  bool SnapshotHeader(const Value& root, const Value* format) {
    // Also handles an absent format, which Read passes on as null when the document is not a
    // report either. The comparison uses the string's full length, so text after an embedded NUL
    // makes it differ.
    if (!format || !format->IsString() ||
        std::string(format->GetString(), format->GetStringLength()) != kSnapshotFormat) {
      return Fail("format", std::string("not \"") + kSnapshotFormat +
                                "\" and no \"tool\": \"mirelprobe\": this is neither a mirelprobe snapshot nor a "
                                "--json report");
    }
    const Value* version = Member(root, "version");
    if (!version || !version->IsInt()) return Fail("version", "expected a number");
    if (version->GetInt() != kSnapshotVersion) {
      return Fail("version", std::to_string(version->GetInt()) + " is not the version this tool reads (" +
                                 std::to_string(kSnapshotVersion) + ")");
    }
    return true;
  }

  // The texts about the machine; a report keeps them apart from its own.
  bool MachineTexts(const Value& root, bool snapshot, Machine& m) {
    // A snapshot has these texts at its root and a report has them under "machine", so a
    // toolVersion at a report's root is not taken for the machine's. factoryInterface is at the
    // root in both. A report without "machine" is accepted and leaves the rest unset.
    const Value* machine = snapshot ? &root : Present(root, "machine");
    if (machine && !machine->IsObject()) return Fail("machine", "expected an object");
    return Text(root, "factoryInterface", m.factoryInterface, kMostContextBytes) &&
           (!machine || (Text(*machine, "capturedAt", m.capturedAt, kMostContextBytes) &&
                         Text(*machine, "toolVersion", m.toolVersion, kMostContextBytes) &&
                         Text(*machine, "dllFileVersion", m.dllFileVersion, kMostContextBytes) &&
                         Windows(*machine, m.windows)));
  }

  // How the enumeration ended: completed, with an exception, or a factory that failed.
  bool Outcome(const Value& root, Machine& m, bool& exception) {
    m.enumeration.outcome = mirel::EnumerationOutcome::Completed;
    if (const Value* ex = Present(root, "exception")) {
      if (!ex->IsBool()) return Fail("exception", "expected true or false");
      exception = ex->GetBool();
      if (exception) m.enumeration.outcome = mirel::EnumerationOutcome::Interrupted;
    }
    if (const Value* end = Present(root, "endResult")) {
      if (!ReadHresult(*end, m.enumeration.endResult)) return Fail("endResult", "expected an HRESULT");
      m.hasEndResult = true;
    }
    if (const Value* factory = Present(root, "factoryError")) {
      if (!FailureCode(factory, "factoryError", m.enumeration.factoryResult)) return false;
      m.enumeration.outcome = mirel::EnumerationOutcome::FactoryFailed;
    }
    return true;
  }

  bool Adapters(const Value& adapters, Machine& m) {
    // Read already against the most adapters the DLL asks for.
    m.enumeration.records.reserve(adapters.Size());
    m.context.reserve(adapters.Size());
    for (rapidjson::SizeType i = 0; i < adapters.Size(); ++i) {
      const std::string where = "adapters[" + std::to_string(i) + "]";
      AdapterRecord a;
      // Adapter must run first, as it fills the a.index that Context stores.
      if (!Adapter(adapters[i], where, a) || !Context(adapters[i], where, a.index, m)) return false;
      // Strictly rising, which refuses duplicates as well as disorder: 0, 2, 3 passes, since a
      // failed description may account for the gap, but 0, 2, 2 does not.
      if (!m.enumeration.records.empty() && a.index <= m.enumeration.records.back().index) {
        return Fail(where + ".index", "indexes must rise in enumeration order");
      }
      m.enumeration.records.push_back(std::move(a));
    }
    return true;
  }

  // Runs after Adapters, because an index may be either described or failed, not both, and that is
  // checked against the records already read. Failures need not be in order, so duplicates are
  // found by a scan; Read has already limited both lists to kMostAdapters together.
  bool DescFailures(const Value& failures, Machine& m) {
    if (!failures.IsArray()) return Fail("descFailures", "expected an array");
    for (rapidjson::SizeType i = 0; i < failures.Size(); ++i) {
      const std::string where = "descFailures[" + std::to_string(i) + "]";
      const Value& f = failures[i];
      if (!f.IsObject()) return Fail(where, "expected an object");
      DescFailure d;
      const Value* index = Member(f, "index");
      if (!index) return Fail(where + ".index", "missing");
      if (!Index(*index, where, ".index", d.index) || !FailureCode(Member(f, "hr"), where + ".hr", d.result)) {
        return false;
      }
      for (const auto& a : m.enumeration.records) {
        if (a.index == d.index) return Fail(where + ".index", "an adapter with this index was described");
      }
      for (const auto& other : m.enumeration.descFailures) {
        if (other.index == d.index) return Fail(where + ".index", "listed twice");
      }
      m.enumeration.descFailures.push_back(d);
    }
    return true;
  }

  bool Read(const Value& root, Machine& m) {
    if (!root.IsObject()) return Fail("root", std::string("expected an object, found ") + JsonTypeName(root.GetType()));
    const Value* format = Member(root, "format");
    const Value* tool = Member(root, "tool");
    // A document with a "format" member is treated as a snapshot even if it also names the tool.
    const bool report = !format && tool && tool->IsString() && std::string(tool->GetString()) == "mirelprobe";
    if (!(report ? ReportHeader(root) : SnapshotHeader(root, format))) return false;
    bool exception = false;
    if (!MachineTexts(root, !report, m) || !Outcome(root, m, exception)) return false;

    const Value* adapters = Member(root, "adapters");
    if (!adapters || !adapters->IsArray()) return Fail("adapters", "expected an array (empty for no adapter)");
    const Value* failures = Present(root, "descFailures");
    // Described and failed adapters are counted together, since each took one of the indexes asked
    // for. The check comes before Adapters reserves memory for them. A descFailures that is not an
    // array counts as 0 here and is refused by DescFailures below.
    const std::size_t described = adapters->Size() + (failures && failures->IsArray() ? failures->Size() : 0);
    if (described > kMostAdapters) {
      return Fail("adapters", std::to_string(described) + " adapters and failed descriptions, more than the " +
                                  std::to_string(kMostAdapters) + " the DLL asks DXGI for");
    }
    if (!Adapters(*adapters, m) || (failures && !DescFailures(*failures, m))) return false;
    // After Adapters, because the preference's indexes are looked up among the records. It writes
    // its own message straight into error.
    if (!ReadGpuPreference(root, m, error)) return false;

    // The header and each list can be valid alone and still contradict one another, so this waits
    // until all of them are read.
    if (m.FactoryFailed() && (!m.enumeration.records.empty() || !m.enumeration.descFailures.empty() || exception)) {
      return Fail("factoryError", "a machine whose factory failed has no adapters and no exception");
    }
    return true;
  }
};

}  // namespace

SnapshotRead ParseSnapshot(const char* bytes, std::size_t size) { return ParseSnapshot(std::string(bytes, size)); }

bool ParseSnapshotInto(std::string_view bytes, bool padded, Machine& machine, Recorded& recorded,
                       std::string& machineName, std::string& error) {
  try {
    // True is taken as a finished read. False is not an error: the same bytes go to the full
    // parser below, which decides whether they are valid and words the message.
    if (ReadPlainSnapshot(bytes.data(), bytes.size(), padded, machine, machineName)) {
      // The caller may pass in a Recorded still holding an earlier report, which must not be
      // attributed to this snapshot.
      if (recorded.report) recorded = Recorded();  // only a report records anything
      error.clear();
      return true;
    }
  } catch (const std::bad_alloc&) {
    // Memory can run out with the outputs half filled, so they are emptied before the failure is
    // returned.
    machine = Machine();
    recorded = Recorded();
    machineName.clear();
    error = kNoMemory;
    return false;
  }
  SnapshotRead read = ParseSnapshotDocument(std::string(bytes));
  // Every output is replaced, including whatever the quick attempt left behind before it declined.
  machine = std::move(read.machine);
  recorded = std::move(read.recorded);
  machineName = std::move(read.machineName);
  error = std::move(read.error);
  return read.ok;
}

SnapshotRead ParseSnapshot(const std::string& bytes) {
  SnapshotRead r;
  r.ok = ParseSnapshotInto(bytes, false, r.machine, r.recorded, r.machineName, r.error);
  return r;
}

SnapshotRead ParseSnapshotDocument(const std::string& bytes) {
  SnapshotRead result;
  // The larger limit is applied before parsing, as nothing yet tells whether the bytes are a
  // report or a snapshot.
  if (bytes.size() > kMaxReportBytes) {
    result.error = "larger than 56 MiB, mirelprobe's own limit for a report (the DLL sets no such limit)";
    return result;
  }
  std::string error;
  try {
    // The module's document type: its allocator throws when memory runs out rather than returning null.
    JsonDocument doc;
    if (ParseJsonWithin(bytes, JsonBounds{kMostJsonDepth, kMostReportValues}, doc, error)) {
      Reader reader;
      reader.recorded = &result.recorded;
      // machineName is read only after the rest has succeeded, and a fault in it fails the whole
      // document.
      result.ok = reader.Read(doc, result.machine) && reader.Text(doc, "machineName", result.machineName, kMostContextBytes);
      error = reader.error;
    }
  } catch (const std::bad_alloc&) {
    // The file's fault, not the tool's: it needs more memory than is left.
    result.ok = false;
    error = kNoMemory;
  }
  // Only a report, which carries a keyword list, may be larger than a snapshot.
  if (bytes.size() > kMaxSnapshotBytes && !(result.ok && result.recorded.report)) {
    result.ok = false;
    error = "larger than 1 MiB, mirelprobe's own limit for a snapshot (a --json report may have 56 MiB)";
  }
  // Reader fills the machine as it goes, so a fault in the fifth adapter leaves four in place;
  // they are dropped here along with anything recorded.
  if (!result.ok) {
    result.error = error;
    result.machine = Machine();
    result.recorded = Recorded();
  }
  return result;
}

SnapshotRead ReadSnapshotFile(const std::string& path) {
  SnapshotRead result;
  FileRead file;
  try {
    // Read up to the report's limit, because the kind is known only after parsing;
    // ParseSnapshotDocument applies the snapshot's smaller one.
    file = ReadTextFileLimited(path, kMaxReportBytes, "a report");
  } catch (const std::bad_alloc&) {
    result.error = kNoMemory;
    return result;
  }
  if (!file.ok) {
    result.error = file.error;
    return result;
  }
  return ParseSnapshot(file.bytes);
}

// Optional members are written only when they have something to say, and Reader takes their
// absence as the default: no exception, no factory error, no failed descriptions. The list may be
// null, and then no keywords are written.
std::string WriteSnapshot(const Machine& m, const CapturedList* list) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.SetIndent(' ', 2);
  w.StartObject();
  w.Key("format");
  w.String(kSnapshotFormat);
  w.Key("version");
  w.Int(kSnapshotVersion);
  WriteMachineContext(w, m);
  if (!m.factoryInterface.empty()) {
    w.Key("factoryInterface");
    WriteString(w, m.factoryInterface);
  }
  if (m.FactoryFailed()) {
    w.Key("factoryError");
    WriteHresult(w, m.enumeration.factoryResult);
  }
  // Only true is written, since Outcome reads an absent "exception" as a completed enumeration.
  if (m.Interrupted()) {
    w.Key("exception");
    w.Bool(true);
  }
  if (m.hasEndResult) {
    w.Key("endResult");
    WriteHresult(w, m.enumeration.endResult);
  }
  // Called whatever the outcome, even for a factory that failed, since Read insists on an adapters
  // array and accepts an empty one.
  WriteAdapters(w, m, false);
  if (!m.enumeration.descFailures.empty()) {
    w.Key("descFailures");
    WriteDescFailures(w, m.enumeration.descFailures);
  }
  WriteGpuPreference(w, m);
  // For people to read: SnapshotHeader, unlike ReportHeader, does not go on to ReadRecorded, so
  // these keywords are not taken back in when the snapshot is parsed.
  if (list) {
    w.Key("keywords");
    w.StartObject();
    w.Key("source");
    WriteString(w, list->source);
    if (list->source == "file") {
      w.Key("file");
      WriteString(w, list->file);
    }
    w.Key("entries");
    w.StartArray();
    // The keywords are held as UTF-16 and converted one at a time; list->keywords itself must not
    // be null.
    for (std::u16string_view k : *list->keywords) WriteString(w, mirel::ConvertWideToUtf8(k));
    w.EndArray();
    w.Key("note");
    w.String(kCapturedListNote);
    w.EndObject();
  }
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace mirelprobe

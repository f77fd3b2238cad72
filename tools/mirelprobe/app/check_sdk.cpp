#include "check_sdk.h"

#include <algorithm>

#include "exit_status.h"
#include "json_util.h"
#include "report.h"
#include "mirel_sdk_names.h"
#include "mirel_sdk_variants.h"
#include "msvc_demangle.h"
#include "pe_exports.h"
#include "core_interface.h"
#include "text_file.h"

namespace mirelprobe {

namespace {

// Far beyond any player SDK; the whole file is read to parse its tables.
constexpr std::size_t kMaxDllBytes = 256u << 20;
// How many close exports a missing entry lists.
constexpr std::size_t kMaxClose = 5;

struct Variant {
  const char* key;
  bool binds;
  const char* declaration;
  const char* name;
};

#define MIRELPROBE_VARIANT(key, binds, declaration, name) Variant{key, binds, declaration, name},
const Variant kVariants[] = {MIREL_SDK_VARIANTS(MIRELPROBE_VARIANT)};
#undef MIRELPROBE_VARIANT

struct Entry {
  const char* key;
  const char* name;  // the spelling this build imports
};

#define MIRELPROBE_ENTRY(key, name) Entry{#key, name},
const Entry kEntries[] = {MIREL_SDK_ENTRIES(MIRELPROBE_ENTRY)};
#undef MIRELPROBE_ENTRY

// What marks an export as close to an entry: its own name first, else its class.
struct Near {
  const char* key;
  const char* own;
  const char* cls;
};
const Near kNear[] = {
    {"CreatePlayer", "?CreatePlayer@", "@MirelPlayer@vantic_player@@"},
    {"enableLog", "?enableLog@", "@MirelPlayer@vantic_player@@"},
    {"setLogCallback", "?setLogCallback@", "@MirelPlayer@vantic_player@@"},
    {"UrlSourceConstructor", "??0QRTUrlSource@", "QRTUrlSource@vantic_player@@"},
    {"UrlSourceDestructor", "??1QRTUrlSource@", "QRTUrlSource@vantic_player@@"},
    {"setUrl", "?setUrl@", "QRTUrlSource@vantic_player@@"},
};

const char* DeclarationOf(const std::string& name) {
  for (const Variant& v : kVariants) {
    if (name == v.name) return v.declaration;
  }
  return nullptr;
}

// An export's name comes from the file: printed escaped, with its demangled form.
std::string WithDemangled(const std::string& name) {
  const std::string readable = DemangleMsvc(name);
  return readable.empty() ? Shown(name) : Shown(name) + "  (" + Shown(readable) + ")";
}

std::vector<std::string> Closest(const std::string& key, const std::vector<std::string>& exports) {
  std::vector<std::string> close;
  for (const Near& n : kNear) {
    if (key != n.key) continue;
    for (const char* marker : {n.own, n.cls}) {
      for (const std::string& e : exports) {
        if (e.find(marker) != std::string::npos && close.size() < kMaxClose) close.push_back(e);
      }
      if (!close.empty()) break;
    }
  }
  return close;
}

int StatusOf(PeStatus status) {
  switch (status) {
    case PeStatus::kNotPe: return kExitSdkNotPe;
    case PeStatus::kPe64: return kExitSdkPe64;
    case PeStatus::kTruncated: return kExitSdkTruncated;
    case PeStatus::kOk: break;
  }
  return kExitOk;
}

// One entry as the SDK exports it: as imported, under another spelling, or missing.
struct EntryCheck {
  const Entry* entry = nullptr;
  const char* state = "missing";      // "ok", "variant", "variant-unbindable", "missing"
  const char* exportedAs = nullptr;   // the export found
  const char* declaration = nullptr;  // its C++ declaration, when known
  std::vector<std::string> close;     // missing: exports that look like it
  std::string binds;                  // the export the module would bind to, or empty
};

EntryCheck CheckEntry(const Entry& entry, const std::vector<std::string>& sorted, const std::vector<std::string>& names) {
  auto exported = [&](const char* name) { return std::binary_search(sorted.begin(), sorted.end(), name); };
  EntryCheck c;
  c.entry = &entry;
  if (exported(entry.name)) {
    c.state = "ok";
    c.exportedAs = entry.name;
    c.declaration = DeclarationOf(entry.name);
    c.binds = entry.name;
    return c;
  }
  for (const Variant& v : kVariants) {
    if (entry.key != std::string(v.key) || !exported(v.name)) continue;
    c.state = v.binds ? "variant" : "variant-unbindable";
    c.exportedAs = v.name;
    c.declaration = v.declaration;
    if (v.binds) c.binds = v.name;
    return c;
  }
  c.close = Closest(entry.key, names);
  return c;
}

std::string EntryText(const EntryCheck& c) {
  const std::string key = Padded(c.entry->key, 22);
  const std::string state = c.state;
  if (state == "ok") return "ok       " + key + (c.declaration ? c.declaration : c.entry->name) + "\n";
  if (state != "missing") {
    return "variant  " + key + c.declaration + "\n" + "           exported as " + c.exportedAs +
           "; this build imports " + c.entry->name + "\n" +
           (state == "variant" ? "           (build the module with -DMIREL_PLAYER_SDK_DLL naming this DLL)\n"
                               : "           (the module cannot bind to it: hosts pass a __cdecl log callback)\n");
  }
  std::string text = "missing  " + key + c.entry->name + "\n";
  if (c.close.empty()) text += "           no export of that name or class\n";
  for (const std::string& close : c.close) text += "           closest: " + WithDemangled(close) + "\n";
  return text;
}

void WriteEntry(JsonWriter& w, const EntryCheck& c) {
  w.StartObject();
  w.Key("entry");
  w.String(c.entry->key);
  w.Key("state");
  w.String(c.state);
  w.Key("imported");
  w.String(c.entry->name);
  w.Key("exported");
  if (c.exportedAs) {
    w.String(c.exportedAs);
  } else {
    w.Null();
  }
  if (c.declaration) {
    w.Key("declaration");
    w.String(c.declaration);
  }
  if (std::string(c.state) == "missing") {
    w.Key("closest");
    w.StartArray();
    for (const std::string& close : c.close) {
      w.StartObject();
      w.Key("name");
      WriteString(w, close);
      const std::string readable = DemangleMsvc(close);
      if (!readable.empty()) {
        w.Key("demangled");
        WriteString(w, readable);
      }
      w.EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
}

// "all six entries ..." or the counts of each state.
std::string TallyText(const std::vector<EntryCheck>& checks) {
  std::size_t ok = 0, missing = 0;
  for (const EntryCheck& c : checks) {
    ok += std::string(c.state) == "ok";
    missing += std::string(c.state) == "missing";
  }
  if (ok == checks.size()) return "all six entries are exported under the spellings this build imports\n";
  return std::to_string(ok) + " of 6 entries as this build imports them, " +
         std::to_string(checks.size() - ok - missing) + " under another spelling, " + std::to_string(missing) +
         " missing\n";
}

// The URL lengths setUrl is driven with: a short one, then up to and past the room,
// so that a source whose constructor writes little but whose setUrl keeps its text
// inline shows its size.
std::vector<std::size_t> UrlLengths(std::size_t room) {
  return {46, room / 2, room - 1, room, room + 1, 2 * room};
}

std::string Hex(unsigned long value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// Where the module would bind to the source's constructor, destructor and
// setUrl: how much of the room they touch, with each URL, at the alignment the
// wrapper gives the source. Adds its lines to out and err.
SourceUse MeasureSource(const std::string& path, const std::vector<EntryCheck>& checks, std::string& out,
                        std::string& err, int& status) {
  // kEntries[3..5]: the source's constructor, destructor and setUrl.
  SourceUse use;
  if (checks[3].binds.empty() || checks[4].binds.empty() || checks[5].binds.empty()) return use;
  const std::size_t room = mirel::sdk::kUrlSourceBytes;
  const std::size_t alignment = mirel::sdk::kUrlSourceAlignment;
  const std::vector<std::size_t> lengths = UrlLengths(room);
  use = MeasureUrlSource(path, checks[3].binds, checks[5].binds, checks[4].binds, lengths, room, alignment);
  if (use.measured) {
    const std::string where = std::to_string(alignment) + "-byte alignment";
    out += "QRTUrlSource: the SDK's constructor, setUrl and destructor touched " + std::to_string(use.bytes) +
           " of the " + std::to_string(room) + " bytes the wrapper reserves (URLs of " +
           std::to_string(lengths.front()) + " to " + std::to_string(lengths.back()) + " bytes, the source at " +
           where + " and no more)\n";
    for (const SourceRun& run : use.runs) {
      const std::string url = "with a URL of " + std::to_string(run.urlBytes) + " bytes";
      if (run.faulted) {
        err += ToolLine("QRTUrlSource: the SDK's code ended in exception " + Hex(run.code) + " " + url +
                        ", the source at " + where + " as the wrapper gives it (a source that needs a stricter "
                        "alignment fails so)");
        status = kExitSdkMismatch;
      }
      if (run.before) {
        err += ToolLine("QRTUrlSource: the SDK's code wrote before the source's start " + url);
        status = kExitSdkMismatch;
      }
      if (run.touched > room) {
        err += ToolLine("QRTUrlSource does not fit in the " + std::to_string(room) + " bytes the wrapper reserves: " +
                        url + " the SDK's code wrote " + std::to_string(run.touched) + " bytes");
        status = kExitSdkMismatch;
      }
    }
    if (use.bytes <= room && use.bytes > room / 4 * 3) {
      err += ToolLine("warning: QRTUrlSource comes near the " + std::to_string(room) + " bytes the wrapper reserves");
    }
  } else if (!use.problem.empty()) {
    err += ToolLine("cannot measure QRTUrlSource: " + use.problem);
  }
  out += "not seen from a DLL: the size and alignment QRTUrlSource declares, and the player's virtual table (which\n"
         "  operation stands at each position the wrapper calls, and how each is called); build the package's\n"
         "  check/mirel_sdk_check.cpp with your compiler against the SDK's MirelPlayer.h for those\n";
  return use;
}

std::string CheckJson(const std::string& path, const std::vector<EntryCheck>& checks, const SourceUse& use,
                      int status) {
  ReportJson report("check-sdk");
  JsonWriter& w = report.writer();
  w.Key("file");
  WriteString(w, path);
  w.Key("entries");
  w.StartArray();
  for (const EntryCheck& c : checks) WriteEntry(w, c);
  w.EndArray();
  w.Key("urlSource");
  w.StartObject();
  w.Key("room");
  w.Uint64(mirel::sdk::kUrlSourceBytes);
  w.Key("measured");
  w.Bool(use.measured);
  if (use.measured) {
    w.Key("bytes");
    w.Uint64(use.bytes);
    w.Key("alignment");
    w.Uint64(use.alignment);
    w.Key("runs");
    w.StartArray();
    for (const SourceRun& run : use.runs) {
      w.StartObject();
      w.Key("urlBytes");
      w.Uint64(run.urlBytes);
      w.Key("touched");
      w.Uint64(run.touched);
      w.Key("before");
      w.Bool(run.before);
      if (run.faulted) {
        w.Key("exception");
        w.Uint64(run.code);
      }
      w.EndObject();
    }
    w.EndArray();
  } else if (!use.problem.empty()) {
    w.Key("problem");
    WriteString(w, use.problem);
  }
  w.EndObject();
  w.Key("status");
  w.Int(status);
  return report.Text();
}

}  // namespace

int RunCheckSdk(const std::string& dll, bool json, std::string& out, std::string& err) {
  out.clear();
  err.clear();
  const std::string path = dll.empty() ? SdkBesideProgram() : dll;
  const FileRead file = ReadFileLimited(path, kMaxDllBytes, "a DLL");
  if (!file.ok) {
    err = ToolLine(path + ": " + file.error);
    return kExitSdkUnreadable;
  }
  const PeExports pe = ReadPeExports(file.bytes);
  if (pe.status != PeStatus::kOk) {
    err = ToolLine(path + ": " + pe.problem);
    return StatusOf(pe.status);
  }
  std::vector<std::string> sorted = pe.names;
  std::sort(sorted.begin(), sorted.end());
  std::vector<EntryCheck> checks;
  for (const Entry& entry : kEntries) checks.push_back(CheckEntry(entry, sorted, pe.names));

  out = "MirelPlayer.dll: " + path + "\n";
  for (const EntryCheck& c : checks) out += EntryText(c);
  out += TallyText(checks);
  int status = kExitOk;
  for (const EntryCheck& c : checks) {
    if (std::string(c.state) != "ok") status = kExitSdkMismatch;
  }
  if (status != kExitOk) err = ToolLine(path + ": mirelplayer_wrapper.dll as built would not bind to this SDK");
  const SourceUse use = MeasureSource(path, checks, out, err, status);
  if (json) out = CheckJson(path, checks, use, status);
  return status;
}

}  // namespace mirelprobe

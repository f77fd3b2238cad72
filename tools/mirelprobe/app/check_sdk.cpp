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
  auto exported = [&](const std::string& name) { return std::binary_search(sorted.begin(), sorted.end(), name); };

  out = "MirelPlayer.dll: " + path + "\n";
  // The --json form says the same, entry by entry.
  ReportJson report("check-sdk");
  JsonWriter& w = report.writer();
  w.Key("file");
  WriteString(w, path);
  w.Key("entries");
  w.StartArray();
  auto entryJson = [&](const Entry& entry, const char* state, const char* exportedAs, const char* declaration,
                       const std::vector<std::string>& close) {
    w.StartObject();
    w.Key("entry");
    w.String(entry.key);
    w.Key("state");
    w.String(state);
    w.Key("imported");
    w.String(entry.name);
    w.Key("exported");
    if (exportedAs) {
      w.String(exportedAs);
    } else {
      w.Null();
    }
    if (declaration) {
      w.Key("declaration");
      w.String(declaration);
    }
    if (*state == 'm') {
      w.Key("closest");
      w.StartArray();
      for (const std::string& c : close) {
        w.StartObject();
        w.Key("name");
        WriteString(w, c);
        const std::string readable = DemangleMsvc(c);
        if (!readable.empty()) {
          w.Key("demangled");
          WriteString(w, readable);
        }
        w.EndObject();
      }
      w.EndArray();
    }
    w.EndObject();
  };
  std::size_t ok = 0, variants = 0, missing = 0;
  std::string found[sizeof kEntries / sizeof kEntries[0]];
  for (std::size_t i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i) {
    const Entry& entry = kEntries[i];
    const std::string key = Padded(entry.key, 22);
    if (exported(entry.name)) {
      const char* declaration = DeclarationOf(entry.name);
      out += "ok       " + key + (declaration ? declaration : entry.name) + "\n";
      entryJson(entry, "ok", entry.name, declaration, {});
      found[i] = entry.name;
      ++ok;
      continue;
    }
    const Variant* variant = nullptr;
    for (const Variant& v : kVariants) {
      if (entry.key == std::string(v.key) && exported(v.name)) {
        variant = &v;
        break;
      }
    }
    if (variant) {
      ++variants;
      if (variant->binds) found[i] = variant->name;
      entryJson(entry, variant->binds ? "variant" : "variant-unbindable", variant->name, variant->declaration, {});
      out += "variant  " + key + variant->declaration + "\n";
      out += std::string("           exported as ") + variant->name + "; this build imports " + entry.name + "\n";
      out += variant->binds ? "           (build the module with -DMIREL_PLAYER_SDK_DLL naming this DLL)\n"
                            : "           (the module cannot bind to it: hosts pass a __cdecl log callback)\n";
      continue;
    }
    ++missing;
    out += "missing  " + key + entry.name + "\n";
    const std::vector<std::string> close = Closest(entry.key, pe.names);
    if (close.empty()) out += "           no export of that name or class\n";
    for (const std::string& c : close) out += "           closest: " + WithDemangled(c) + "\n";
    entryJson(entry, "missing", nullptr, nullptr, close);
  }
  w.EndArray();

  int status = kExitOk;
  if (ok == 6) {
    out += "all six entries are exported under the spellings this build imports\n";
  } else {
    out += std::to_string(ok) + " of 6 entries as this build imports them, " + std::to_string(variants) +
           " under another spelling, " + std::to_string(missing) + " missing\n";
    status = kExitSdkMismatch;
    err = ToolLine(path + ": mirelplayer_wrapper.dll as built would not bind to this SDK");
  }

  // found[3..5]: the source's constructor, destructor and setUrl.
  SourceUse use;
  if (!found[3].empty() && !found[4].empty() && !found[5].empty()) {
    use = MeasureUrlSource(path, found[3], found[5], found[4]);
    const std::size_t room = mirel::sdk::kUrlSourceBytes;
    if (use.measured) {
      out += "QRTUrlSource: the SDK's constructor, setUrl and destructor touched " + std::to_string(use.bytes) +
             " of the " + std::to_string(room) + " bytes the wrapper reserves\n";
      if (use.bytes > room) {
        err += ToolLine("QRTUrlSource does not fit in the " + std::to_string(room) + " bytes the wrapper reserves");
        status = kExitSdkMismatch;
      } else if (use.bytes > room / 4 * 3) {
        err += ToolLine("warning: QRTUrlSource comes near the " + std::to_string(room) + " bytes the wrapper reserves");
      }
    } else if (!use.problem.empty()) {
      err += ToolLine("cannot measure QRTUrlSource: " + use.problem);
    }
  }
  w.Key("urlSource");
  w.StartObject();
  w.Key("room");
  w.Uint64(mirel::sdk::kUrlSourceBytes);
  w.Key("measured");
  w.Bool(use.measured);
  if (use.measured) {
    w.Key("bytes");
    w.Uint64(use.bytes);
  } else if (!use.problem.empty()) {
    w.Key("problem");
    WriteString(w, use.problem);
  }
  w.EndObject();
  w.Key("status");
  w.Int(status);
  if (json) out = report.Text();
  return status;
}

}  // namespace mirelprobe

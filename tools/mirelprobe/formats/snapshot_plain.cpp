/*
 * Reads one snapshot's JSON in a single pass over simdjson's tree and gives up, by returning
 * false, on whatever it does not settle itself, so false is no verdict that the input is bad.
 * ReadPlainSnapshot parses the bytes, empties the machine and hands the root to Walk. Members
 * matches an object's keys to a table of names and passes the values on by place, while a bit mask
 * keeps what was met. Rules that span several members wait until the whole root is read, since
 * JSON members come in any order. After a false the machine may be partly filled.
 */
#include "snapshot_plain.h"

#include <simdjson.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "json_lines.h"
#include "json_util.h"
#include "reader_limits.h"
#include "second_opinion.h"
#include "snapshot_format.h"

namespace mirelprobe {

namespace {

namespace dom = simdjson::dom;

// A line this large goes to the document reader, which also bounds its values;
// below it the bound cannot be reached (each value takes two bytes or more).
constexpr std::size_t kMostPlainBytes = std::size_t{256} << 10;
// 256 KiB at two bytes a value is at most 131072 values, so raising kMostPlainBytes needs this
// checked again.
static_assert(kMostPlainBytes / 2 < kMostReportValues, "the values' bound is out of a plain line's reach");

// A scalar as the document reader would hold it, so that RapidJSON's own
// predicates and the readers' helpers decide, as they do there. A string refers
// to the parser's copy.
JsonValue ValueOf(dom::element e) {
  // simdjson's conversions throw when the type does not match, so each cast sits under its own
  // type. UINT64 turns up for integers past the int64 range; smaller ones, positive too, arrive as
  // INT64.
  switch (e.type()) {
    case dom::element_type::INT64: return JsonValue(static_cast<std::int64_t>(int64_t(e)));
    case dom::element_type::UINT64: return JsonValue(static_cast<std::uint64_t>(uint64_t(e)));
    case dom::element_type::DOUBLE: return JsonValue(double(e));
    case dom::element_type::BOOL: return JsonValue(bool(e));
    case dom::element_type::STRING: {
      const std::string_view s = std::string_view(e);
      // StringRef copies nothing, so the value must not outlive the parse; the thread's next line
      // overwrites the characters.
      return JsonValue(rapidjson::StringRef(s.data(), static_cast<rapidjson::SizeType>(s.size())));
    }
    default: return JsonValue();  // null; arrays and objects are never asked for
  }
}

bool IsContainer(dom::element e) {
  return e.type() == dom::element_type::ARRAY || e.type() == dom::element_type::OBJECT;
}

// Whether a value skipped, at this depth, is one the document reader takes too:
// within the readers' nesting, and no number with a fraction or an exponent,
// whose bounds the two parsers draw apart (RapidJSON refuses -0E400; the tool
// writes no such number).
bool Skippable(dom::element e, std::size_t depth) {
  // One 1.5 in an unknown member is enough to give up on the whole snapshot.
  if (e.type() == dom::element_type::DOUBLE) return false;
  if (!IsContainer(e)) return true;
  // depth is that of the enclosing container: an array directly under the root comes in with 1 and
  // counts as 2.
  if (depth + 1 > kMostJsonDepth) return false;
  if (e.type() == dom::element_type::ARRAY) {
    for (dom::element child : dom::array(e)) {
      if (!Skippable(child, depth + 1)) return false;
    }
    return true;
  }
  // Keys are not compared here, so a skipped object may hold the same name twice.
  for (dom::key_value_pair member : dom::object(e)) {
    if (!Skippable(member.value, depth + 1)) return false;
  }
  return true;
}

// Each member of an object by its place in names; an unknown one is skipped (the
// document reader ignores it), a known one twice gives up (it takes the first).
// take(place, value) reads one; seen gets a bit for each place met.
template <std::size_t N, class Take>
bool Members(dom::object object, const std::string_view (&names)[N], std::size_t depth, std::uint32_t& seen,
             Take&& take) {
  // seen has 32 bits, and a place of 32 or more would shift past its end.
  static_assert(N <= 32, "a bit each");
  // Callers pass seen uninitialised; it is set before the first return, so they may test it after
  // any outcome.
  seen = 0;
  for (dom::key_value_pair member : object) {
    // N is no valid place and stands for a name that is not in the table.
    std::size_t place = N;
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == member.key) {
        place = i;
        break;
      }
    }
    if (place == N) {
      if (!Skippable(member.value, depth)) return false;
      continue;
    }
    const std::uint32_t bit = std::uint32_t{1} << place;
    if (seen & bit) return false;
    // The bit is set before the value is read, so it tells that the member is there, not that it
    // holds anything: a null capturedAt counts as seen.
    seen |= bit;
    if (!take(place, member.value)) return false;
  }
  return true;
}

// True when all the wanted bits are set, whatever else is: 3 asks for both names of a two-name
// table, 7 for all of a three-name one.
constexpr bool Has(std::uint32_t seen, std::uint32_t places) { return (seen & places) == places; }
constexpr std::uint32_t Bit(int place) { return std::uint32_t{1} << place; }

// The order must match the enum below, as Members reports an array position and the switch reads
// it as an enumerator: "adapters" is at 11, and so is kAdapters.
constexpr std::string_view kRootNames[] = {"format",        "version",       "machineName",   "capturedAt",
                                           "toolVersion",   "dllFileVersion", "windows",       "factoryInterface",
                                           "factoryError",  "exception",     "endResult",     "adapters",
                                           "descFailures",  "gpuPreference"};
enum { kFormat, kVersion, kMachineName, kCapturedAt, kToolVersion, kDllFileVersion, kWindows, kFactoryInterface,
       kFactoryError, kException, kEndResult, kAdapters, kDescFailures, kGpuPreference };
constexpr std::string_view kWindowsNames[] = {"major", "minor", "build"};
// descriptionUnits is listed although it is not read here: as an unknown name it would be skipped
// and its content lost, while as a known one it makes Adapter give up.
constexpr std::string_view kAdapterNames[] = {"index",         "description",           "descriptionUnits",
                                              "vendorId",      "deviceId",              "dedicatedVideoMemory",
                                              "dedicatedSystemMemory", "sharedSystemMemory", "luid",
                                              "driverVersion", "driverVersionError"};
enum { kIndex, kDescription, kDescriptionUnits, kVendorId, kDeviceId, kDedicatedVideo, kDedicatedSystem,
       kSharedSystem, kLuid, kDriverVersion, kDriverVersionError };
// This table and the other two-name ones have no enum; their readers test for place 0 or 1
// directly, so swapping names swaps fields.
constexpr std::string_view kLuidNames[] = {"highPart", "lowPart"};
constexpr std::string_view kFailureNames[] = {"index", "hr"};
constexpr std::string_view kPreferenceNames[] = {"available", "queryResult", "highPerformance", "minimumPower"};
enum { kAvailable, kQueryResult, kHighPerformance, kMinimumPower };
constexpr std::string_view kOrderNames[] = {"adapters", "endResult"};
constexpr std::string_view kEntryNames[] = {"luid", "index"};

// Null and containers both come out of ValueOf as null and fail IsUint, as do negative numbers and
// those above 32 bits.
bool Uint(dom::element e, std::uint32_t& out) {
  const JsonValue v = ValueOf(e);
  if (!v.IsUint()) return false;
  out = v.GetUint();
  return true;
}

// Null is not taken as absence here; members that may be null are tested for it before the call.
bool Hresult(dom::element e, std::int32_t& out) { return !IsContainer(e) && ReadHresult(ValueOf(e), out); }

// A text of the machine's context: absent when null.
bool Text(dom::element e, std::string& out) {
  // out is left as it was, which is empty, because the machine and its name are cleared before the
  // walk.
  if (e.is_null()) return true;
  if (e.type() != dom::element_type::STRING) return false;
  const std::string_view s = std::string_view(e);
  // A text that is too long gives up rather than being cut.
  if (s.size() > kMostContextBytes) return false;
  out.assign(s.data(), s.size());
  return true;
}

// depth is the enclosing object's: 3 from an adapter, 5 from a preference entry. As in the Windows
// LUID, the high part is signed and the low part unsigned, and both are required.
bool Luid(dom::element e, std::size_t depth, std::int32_t& high, std::uint32_t& low) {
  if (e.type() != dom::element_type::OBJECT) return false;
  std::uint32_t seen;
  return Members(dom::object(e), kLuidNames, depth + 1, seen,
                 [&](std::size_t place, dom::element v) {
                   if (place == 1) return Uint(v, low);
                   const JsonValue n = ValueOf(v);
                   if (IsContainer(v) || !n.IsInt()) return false;
                   high = n.GetInt();
                   return true;
                 }) &&
         Has(seen, 3);
}

// Walks the tree once into a machine that must come in empty, since records are appended and their
// bound is tested on the vector's size. The numbers given to Members are nesting depths: root 1,
// adapters array 2, adapter 3, its luid 4.
class Walk {
 public:
  Walk(Machine& m, std::string& machineName) : m_(m), machineName_(machineName) {}

  bool Root(dom::element root) {
    if (root.type() != dom::element_type::OBJECT) return false;
    std::uint32_t seen;
    // Held back for Across, because either member may come before the adapters it has to agree
    // with.
    bool exception = false, factoryFailed = false;
    const bool read = Members(dom::object(root), kRootNames, 1, seen, [&](std::size_t place, dom::element v) {
      switch (place) {
        case kFormat: return Is(v, kSnapshotFormat);
        // The number must be an integer: 1 passes, while 1.0 is a double, fails IsInt and gives
        // up.
        case kVersion: {
          const JsonValue n = ValueOf(v);
          return !IsContainer(v) && n.IsInt() && n.GetInt() == kSnapshotVersion;
        }
        case kMachineName: return Text(v, machineName_);
        case kCapturedAt: return Text(v, m_.capturedAt);
        case kToolVersion: return Text(v, m_.toolVersion);
        case kDllFileVersion: return Text(v, m_.dllFileVersion);
        case kFactoryInterface: return Text(v, m_.factoryInterface);
        case kWindows: return v.is_null() || Windows(v);
        case kException:
          if (v.is_null()) return true;
          if (v.type() != dom::element_type::BOOL) return false;
          exception = bool(v);
          return true;
        case kEndResult:
          if (v.is_null()) return true;
          m_.hasEndResult = true;
          return Hresult(v, m_.enumeration.endResult);
        case kFactoryError:
          if (v.is_null()) return true;
          factoryFailed = true;
          // A failed HRESULT is negative, so a factoryError of 0 or 1 contradicts its own name and
          // gives up.
          return Hresult(v, m_.enumeration.factoryResult) && m_.enumeration.factoryResult < 0;
        case kAdapters: return Adapters(v);
        case kDescFailures: return v.is_null() || Failures(v);
        // gpuPreference is the one place left, as Members passes no place outside the table.
        default: return v.is_null() || Preference(v);
      }
    });
    // An empty adapters array satisfies this; a missing one does not.
    if (!read || !Has(seen, Bit(kFormat) | Bit(kVersion) | Bit(kAdapters))) return false;
    return Across(exception, factoryFailed);
  }

 private:
  static bool Is(dom::element v, const char* text) {
    return v.type() == dom::element_type::STRING && std::string_view(v) == text;
  }

  bool Windows(dom::element v) {
    if (v.type() != dom::element_type::OBJECT) return false;
    // In the order of kWindowsNames, so that a place serves directly as the index.
    std::int32_t* fields[] = {&m_.windows.major, &m_.windows.minor, &m_.windows.build};
    std::uint32_t seen;
    const bool read = Members(dom::object(v), kWindowsNames, 2, seen, [&](std::size_t place, dom::element n) {
      const JsonValue number = ValueOf(n);
      if (IsContainer(n) || !number.IsInt()) return false;
      *fields[place] = number.GetInt();
      return true;
    });
    m_.windows.known = true;
    return read && Has(seen, 7);
  }

  bool Adapters(dom::element v) {
    if (v.type() != dom::element_type::ARRAY) return false;
    for (dom::element a : dom::array(v)) {
      // The count is tested before another adapter is read: exactly kMostAdapters pass, one more
      // gives up.
      if (m_.enumeration.records.size() == kMostAdapters || !Adapter(a)) return false;
    }
    return true;
  }

  // Fills local structs and appends them once the required members and the index order hold. The
  // optional members go to a separate context entry, added when at least one of them is not null.
  bool Adapter(dom::element v) {
    if (v.type() != dom::element_type::OBJECT) return false;
    AdapterRecord a;
    AdapterContext c;
    bool context = false;
    std::uint32_t seen;
    const bool read = Members(dom::object(v), kAdapterNames, 3, seen, [&](std::size_t place, dom::element f) {
      switch (place) {
        case kIndex: return Uint(f, a.index);
        case kDescription: return Description(f, a);
        case kVendorId: return !IsContainer(f) && ReadUint32(ValueOf(f), a.vendorId);
        case kDeviceId: return !IsContainer(f) && ReadUint32(ValueOf(f), a.deviceId);
        case kDedicatedVideo: return Bytes(f, c.dedicatedVideoMemory, context);
        case kDedicatedSystem: return Bytes(f, c.dedicatedSystemMemory, context);
        case kSharedSystem: return Bytes(f, c.sharedSystemMemory, context);
        case kLuid:
          if (f.is_null()) return true;
          context = true;
          return Luid(f, 3, c.luidHigh, c.luidLow);
        case kDriverVersion:
          if (f.is_null()) return true;
          context = true;
          return DriverVersion(f, c);
        case kDriverVersionError:
          if (f.is_null()) return true;
          // Sets both flags: the adapter has context, and that context has a driver error.
          context = c.hasDriverResult = true;
          return Hresult(f, c.driverResult);
        default: return false;  // descriptionUnits: the document reader's
      }
    });
    if (!read || !Has(seen, Bit(kIndex) | Bit(kDescription) | Bit(kVendorId) | Bit(kDeviceId))) return false;
    auto& records = m_.enumeration.records;
    // Indices must rise strictly, which also rules out duplicates: 0, 2, 3 passes with its gap, 0,
    // 2, 2 gives up.
    if (!records.empty() && a.index <= records.back().index) return false;
    records.push_back(a);
    if (context) {
      // Copied at the end because "index" may follow the context members in the JSON. It ties the
      // entry to its record, as adapters without context leave no entry.
      c.index = a.index;
      m_.context.push_back(c);
    }
    return true;
  }

  // The module's bound: at most a whole field of units, none of them NUL. Valid
  // UTF-8 gives a unit for each one to three bytes, two for four, and a NUL unit
  // only for a NUL byte.
  static bool Description(dom::element v, AdapterRecord& a) {
    if (v.type() != dom::element_type::STRING) return false;
    const std::string_view s = std::string_view(v);
    // This must precede the conversion: no byte yields more than one unit, so the bound guarantees
    // that units has room.
    if (s.size() > 4 * mirel::AdapterName::kCapacity || std::memchr(s.data(), 0, s.size())) return false;
    char16_t units[4 * mirel::AdapterName::kCapacity];
    const std::size_t n = mirel::ConvertUtf8ToWide(s.data(), s.size(), units);
    // The exact bound, in units: plain ASCII one character over the capacity passes the byte test
    // above and stops here.
    if (n > mirel::AdapterName::kCapacity) return false;
    a.description.Assign(units, n);
    return true;
  }

  // Null leaves context alone, while a recorded 0 sets it: a size of zero is still a fact about
  // the adapter.
  static bool Bytes(dom::element v, std::uint64_t& out, bool& context) {
    if (v.is_null()) return true;
    const JsonValue n = ValueOf(v);
    if (IsContainer(v) || !n.IsUint64()) return false;
    out = n.GetUint64();
    context = true;
    return true;
  }

  // Only the plain form; any other text is for sscanf in the document reader.
  static bool DriverVersion(dom::element v, AdapterContext& c) {
    if (v.type() != dom::element_type::STRING) return false;
    const std::string_view s = std::string_view(v);
    unsigned parts[4];
    if (!PlainVersion(s.data(), s.size(), parts)) return false;
    for (unsigned p : parts) {
      // PlainVersion lets five digits through, up to 99999, but a part has 16 bits below; 65536
      // would spill into its neighbour.
      if (p > 0xFFFF) return false;
    }
    c.hasDriverVersion = true;
    // The first part goes in the highest 16 bits: 31.0.101.4502 becomes 0x001F000000651196, so
    // versions compare as plain integers.
    c.driverVersion = static_cast<std::uint64_t>(parts[0]) << 48 | static_cast<std::uint64_t>(parts[1]) << 32 |
                      static_cast<std::uint64_t>(parts[2]) << 16 | parts[3];
    return true;
  }

  bool Failures(dom::element v) {
    if (v.type() != dom::element_type::ARRAY) return false;
    for (dom::element f : dom::array(v)) {
      if (f.type() != dom::element_type::OBJECT) return false;
      DescFailure d;
      std::uint32_t seen;
      const bool read = Members(dom::object(f), kFailureNames, 3, seen, [&](std::size_t place, dom::element x) {
        // The result must be a failure, hence negative. Indices may come in any order here; Across
        // looks for duplicates.
        return place == 0 ? Uint(x, d.index) : Hresult(x, d.result) && d.result < 0;
      });
      if (!read || !Has(seen, 3) || m_.enumeration.descFailures.size() == kMostAdapters) return false;
      m_.enumeration.descFailures.push_back(d);
    }
    return true;
  }

  bool Preference(dom::element v) {
    if (v.type() != dom::element_type::OBJECT) return false;
    GpuPreference p;
    // Decided after the loop, as "available" may follow the lists it governs.
    bool available = false;
    std::uint32_t seen;
    const bool read = Members(dom::object(v), kPreferenceNames, 2, seen, [&](std::size_t place, dom::element x) {
      switch (place) {
        case kAvailable:
          if (x.type() != dom::element_type::BOOL) return false;
          available = bool(x);
          return true;
        case kQueryResult: return Hresult(x, p.queryResult);
        case kHighPerformance: return Order(x, p.highPerformance);
        default: return Order(x, p.minimumPower);
      }
    });
    if (!read || !Has(seen, Bit(kAvailable))) return false;
    if (!available) {
      // Without the interface the query's result is required, and lists that were read are
      // dropped, though they had to be well formed.
      if (!Has(seen, Bit(kQueryResult))) return false;
      p.state = GpuPreference::State::NoInterface;
      p.highPerformance = PreferenceOrder();
      p.minimumPower = PreferenceOrder();
    } else {
      if (!Has(seen, Bit(kHighPerformance) | Bit(kMinimumPower))) return false;
      p.state = GpuPreference::State::Recorded;
      // A recorded preference means the query succeeded, so a queryResult given beside it is
      // replaced by 0.
      p.queryResult = 0;
    }
    m_.preference = std::move(p);
    return true;
  }

  static bool Order(dom::element v, PreferenceOrder& order) {
    if (v.type() != dom::element_type::OBJECT) return false;
    // DXGI ends an enumeration with this code, so it stands when the order has no endResult.
    order.endResult = kDxgiErrorNotFound;
    std::uint32_t seen;
    const bool read = Members(dom::object(v), kOrderNames, 3, seen, [&](std::size_t place, dom::element x) {
      return place == 0 ? Entries(x, order) : Hresult(x, order.endResult);
    });
    return read && Has(seen, 1);
  }

  static bool Entries(dom::element v, PreferenceOrder& order) {
    if (v.type() != dom::element_type::ARRAY) return false;
    for (dom::element a : dom::array(v)) {
      if (a.type() != dom::element_type::OBJECT || order.adapters.size() == kMostPreferenceAdapters) return false;
      PreferenceEntry e;
      std::uint32_t seen;
      const bool read = Members(dom::object(a), kEntryNames, 5, seen, [&](std::size_t place, dom::element x) {
        if (place == 0) return Luid(x, 5, e.luidHigh, e.luidLow);
        // A null index means the adapter matched no record, and hasIndex stays false. The member
        // itself must still be there, as both bits are required below.
        if (x.is_null()) return true;
        e.hasIndex = true;
        return Uint(x, e.index);
      });
      if (!read || !Has(seen, 3)) return false;
      order.adapters.push_back(e);
    }
    return true;
  }

  // What holds between members, once all are read.
  bool Across(bool exception, bool factoryFailed) {
    mirel::EnumerationReport& e = m_.enumeration;
    // Each list was held to kMostAdapters alone; here the two together are.
    if (e.records.size() + e.descFailures.size() > kMostAdapters) return false;
    for (std::size_t i = 0; i < e.descFailures.size(); ++i) {
      // An index either gave a record or failed to, so one found in both lists gives up.
      if (RecordOf(m_, e.descFailures[i].index)) return false;
      for (std::size_t j = 0; j < i; ++j) {
        if (e.descFailures[j].index == e.descFailures[i].index) return false;
      }
    }
    for (const PreferenceOrder* o : {&m_.preference.highPerformance, &m_.preference.minimumPower}) {
      for (const PreferenceEntry& p : o->adapters) {
        // An index must name a record that was read; one that appears among the failures does not
        // do.
        if (p.hasIndex && !RecordOf(m_, p.index)) return false;
      }
    }
    e.outcome = exception ? mirel::EnumerationOutcome::Interrupted : mirel::EnumerationOutcome::Completed;
    if (factoryFailed) {
      // Without a factory nothing could be enumerated, so both lists must be empty and no
      // exception noted. The root still needs its adapters member, as an empty array.
      if (!e.records.empty() || !e.descFailures.empty() || exception) return false;
      e.outcome = mirel::EnumerationOutcome::FactoryFailed;
    }
    return true;
  }

  Machine& m_;
  std::string& machineName_;
};

// A machine made fresh, keeping the storage of what a fleet's next line fills again.
void Reuse(Machine& m) {
  // Moved out before the assignment, which would otherwise replace them along with their storage.
  // Clearing a vector or string keeps its capacity, so the next line can be filled without
  // allocating anew.
  auto records = std::move(m.enumeration.records);
  auto failures = std::move(m.enumeration.descFailures);
  auto context = std::move(m.context);
  std::string capturedAt = std::move(m.capturedAt);
  m = Machine();
  records.clear();
  failures.clear();
  context.clear();
  capturedAt.clear();
  m.enumeration.records = std::move(records);
  m.enumeration.descFailures = std::move(failures);
  m.context = std::move(context);
  m.capturedAt = std::move(capturedAt);
}

}  // namespace

// With padded set, simdjson reads past the end straight from the caller's memory, so kLinePadding
// must cover its full reach.
static_assert(kLinePadding >= simdjson::SIMDJSON_PADDING, "a lent line is padded as simdjson reads it");

bool ReadPlainSnapshot(const char* bytes, std::size_t size, bool padded, Machine& machine, std::string& machineName) {
  if (size > kMostPlainBytes) return false;
  // One parser a thread, kept: its buffers are sized by the largest line so far.
  thread_local dom::parser parser;
  dom::element root;
  // The last argument lets simdjson copy the bytes into a padded buffer of its own; it is off when
  // the caller has lent the padding.
  const simdjson::error_code parsed = parser.parse(bytes, size, !padded).get(root);
  // Running out of memory says nothing about the text, so it is thrown rather than reported as a
  // snapshot that is not plain.
  if (parsed == simdjson::MEMALLOC) throw std::bad_alloc();
  if (parsed != simdjson::SUCCESS) return false;
  // Done after the parse, so text that is not valid JSON leaves machine and machineName as they
  // were.
  Reuse(machine);
  machineName.clear();
  return Walk(machine, machineName).Root(root);
}

}  // namespace mirelprobe

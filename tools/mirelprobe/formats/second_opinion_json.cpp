/*
 * Writes a machine's GPU preference and the second opinion as JSON, and reads the preference back.
 * Each of the two public writers adds a key to the object the caller has open. ReadGpuPreference
 * fills a local GpuPreference, with OrderReader taking each of its two adapter lists, and stores
 * it in the machine only once all of it has been read. The machine's adapters must be read before
 * that, since an index in a list has to name one of them.
 */
#include "second_opinion_json.h"

namespace mirelprobe {

namespace {

using Value = JsonValue;

void WriteOrder(JsonWriter& w, const PreferenceOrder& order) {
  w.StartObject();
  w.Key("adapters");
  w.StartArray();
  for (const PreferenceEntry& e : order.adapters) {
    w.StartObject();
    w.Key("luid");
    w.StartObject();
    w.Key("highPart");
    w.Int(e.luidHigh);
    w.Key("lowPart");
    w.Uint(e.luidLow);
    w.EndObject();
    w.Key("index");
    // Null is written out rather than the key omitted, because OrderReader refuses an entry
    // without an index member.
    if (e.hasIndex) {
      w.Uint(e.index);
    } else {
      w.Null();
    }
    w.EndObject();
  }
  w.EndArray();
  w.Key("endResult");
  WriteHresult(w, order.endResult);
  w.EndObject();
}

// Borrows the machine and the caller's error text, so a message set here needs no copying back.
// Entries are appended, so the order passed to Read should start empty.
struct OrderReader {
  const Machine& m;
  std::string& error;

  bool Fail(const std::string& where, const std::string& what) {
    error = where + ": " + what;
    return false;
  }

  bool Read(const Value& v, const std::string& where, PreferenceOrder& order) {
    if (!v.IsObject()) return Fail(where, "expected an object");
    const auto adapters = v.FindMember("adapters");
    if (adapters == v.MemberEnd() || !adapters->value.IsArray()) return Fail(where + ".adapters", "expected an array");
    if (adapters->value.Size() > kMostPreferenceAdapters) {
      return Fail(where + ".adapters", "more than the " + std::to_string(kMostPreferenceAdapters) + " adapters a walk asks for");
    }
    for (rapidjson::SizeType i = 0; i < adapters->value.Size(); ++i) {
      const std::string at = where + ".adapters[" + std::to_string(i) + "]";
      const Value& a = adapters->value[i];
      if (!a.IsObject()) return Fail(at, "expected an object");
      PreferenceEntry e;
      const auto luid = a.FindMember("luid");
      // These stay null for a missing luid, one that is not an object and one with a half missing,
      // so that a single test and message cover all three.
      const Value* high = nullptr;
      const Value* low = nullptr;
      if (luid != a.MemberEnd() && luid->value.IsObject()) {
        const auto h = luid->value.FindMember("highPart");
        const auto l = luid->value.FindMember("lowPart");
        if (h != luid->value.MemberEnd()) high = &h->value;
        if (l != luid->value.MemberEnd()) low = &l->value;
      }
      // The halves differ in sign, as in a Windows LUID: -1 is accepted for highPart but not for
      // lowPart, and 4294967295 the other way round.
      if (!high || !low || !high->IsInt() || !low->IsUint()) {
        return Fail(at + ".luid", "expected {\"highPart\": a signed number, \"lowPart\": an unsigned number}");
      }
      e.luidHigh = high->GetInt();
      e.luidLow = low->GetUint();
      const auto index = a.FindMember("index");
      if (index == a.MemberEnd()) return Fail(at + ".index", "missing (null when no enumerated adapter has the LUID)");
      if (!index->value.IsNull()) {
        if (!index->value.IsUint()) return Fail(at + ".index", "expected a whole number, or null");
        e.hasIndex = true;
        e.index = index->value.GetUint();
        // An index that names no described adapter is refused here, so later code can look up the
        // record of each index it finds.
        if (!RecordOf(m, e.index)) return Fail(at + ".index", "no described adapter has this index");
      }
      order.adapters.push_back(e);
    }
    // Without an endResult the list is taken to have run out, which is what DXGI reports for an
    // index past the last adapter.
    order.endResult = kDxgiErrorNotFound;
    const auto end = v.FindMember("endResult");
    if (end != v.MemberEnd() && !ReadHresult(end->value, order.endResult)) {
      return Fail(where + ".endResult", "expected an HRESULT");
    }
    return true;
  }
};

}  // namespace

void WriteGpuPreference(JsonWriter& w, const Machine& m) {
  const GpuPreference& p = m.preference;
  // Writing no key keeps "not recorded" apart from "available": false, which says the interface
  // was asked for and refused.
  if (p.state == GpuPreference::State::NotRecorded) return;
  w.Key("gpuPreference");
  w.StartObject();
  w.Key("available");
  w.Bool(p.state == GpuPreference::State::Recorded);
  if (p.state == GpuPreference::State::NoInterface) {
    w.Key("queryResult");
    WriteHresult(w, p.queryResult);
  } else {
    w.Key("highPerformance");
    WriteOrder(w, p.highPerformance);
    w.Key("minimumPower");
    WriteOrder(w, p.minimumPower);
  }
  w.EndObject();
}

void WriteSecondOpinion(JsonWriter& w, const SecondOpinion& s) {
  w.Key("secondOpinion");
  w.StartObject();
  w.Key("outcome");
  w.String(OpinionCode(s.opinion));
  w.Key("keywordsDiscrete");
  w.Bool(s.keywordsDiscrete);
  w.Key("firstAdapter");
  // Null rather than a number, since 0 is a real adapter index.
  if (s.hasFirst) {
    w.Uint(s.firstIndex);
  } else {
    w.Null();
  }
  w.Key("highPerformanceAdapter");
  if (s.hasPreferred) {
    w.Uint(s.preferredIndex);
  } else {
    w.Null();
  }
  w.EndObject();
}

bool ReadGpuPreference(const Value& root, Machine& m, std::string& error) {
  const auto member = root.FindMember("gpuPreference");
  // Absent or null counts as success and leaves the machine's preference as it was.
  if (member == root.MemberEnd() || member->value.IsNull()) return true;
  const Value& v = member->value;
  auto fail = [&](const std::string& where, const std::string& what) {
    error = "gpuPreference" + where + ": " + what;
    return false;
  };
  if (!v.IsObject()) return fail("", "expected an object");
  const auto available = v.FindMember("available");
  if (available == v.MemberEnd() || !available->value.IsBool()) return fail(".available", "expected true or false");
  GpuPreference p;
  if (!available->value.GetBool()) {
    const auto query = v.FindMember("queryResult");
    if (query == v.MemberEnd() || !ReadHresult(query->value, p.queryResult)) {
      return fail(".queryResult", "expected the HRESULT QueryInterface answered");
    }
    p.state = GpuPreference::State::NoInterface;
  } else {
    // OrderReader writes to error directly and needs the full path in where, while the fail lambda
    // puts "gpuPreference" in front by itself.
    OrderReader reader{m, error};
    const char* names[] = {"highPerformance", "minimumPower"};
    PreferenceOrder* orders[] = {&p.highPerformance, &p.minimumPower};
    for (int i = 0; i < 2; ++i) {
      const auto order = v.FindMember(names[i]);
      const std::string where = std::string("gpuPreference.") + names[i];
      if (order == v.MemberEnd()) return fail(std::string(".") + names[i], "missing");
      if (!reader.Read(order->value, where, *orders[i])) return false;
    }
    p.state = GpuPreference::State::Recorded;
  }
  // The machine changes only here, so a failure above leaves its preference untouched.
  m.preference = std::move(p);
  return true;
}

}  // namespace mirelprobe

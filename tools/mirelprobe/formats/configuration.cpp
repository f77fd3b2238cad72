#include "configuration.h"

#include <algorithm>
#include <cstring>

#include "json_lines.h"
#include "snapshot.h"

namespace mirelprobe {

namespace {

// A key's bytes gathered in a buffer of its own and handed to the string in a
// few appends: a fleet's replay puts some forty small fields a machine.
class KeyBytes {
 public:
  explicit KeyBytes(std::string& out) : out_(out) { out_.clear(); }
  KeyBytes(const KeyBytes&) = delete;
  KeyBytes& operator=(const KeyBytes&) = delete;

  void Put(const void* p, std::size_t n) {
    if (n > sizeof buffer_ - used_) {
      Flush();
      if (n > sizeof buffer_) {
        out_.append(static_cast<const char*>(p), n);
        return;
      }
    }
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
  }
  // The bytes still gathered, into the string; not left to a destructor, as it may throw.
  void Flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

 private:

  std::string& out_;
  char buffer_[1024];
  std::size_t used_ = 0;
};

void Put(KeyBytes& key, const void* p, std::size_t n) { key.Put(p, n); }
template <typename T>
void Put(KeyBytes& key, const T& v) {
  key.Put(&v, sizeof v);
}

// Everything the assessment, its reasons and the second opinion read; not the
// memory sizes, driver versions or the time of capture.
void PutEnumeration(KeyBytes& key, const Machine& m) {
  const mirel::EnumerationReport& e = m.enumeration;
  Put(key, static_cast<int>(e.outcome));
  Put(key, e.factoryInterface);
  Put(key, e.factoryResult);
  Put(key, e.requests);
  Put(key, e.endResult);
  Put(key, m.hasEndResult);
  Put(key, e.records.size());
  for (const AdapterRecord& a : e.records) {
    Put(key, a.index);
    Put(key, a.vendorId);
    Put(key, a.deviceId);
    const std::u16string_view d = a.description.view();
    Put(key, d.size());
    Put(key, d.data(), d.size() * sizeof(char16_t));
  }
  Put(key, e.descFailures.size());
  for (const DescFailure& f : e.descFailures) {
    Put(key, f.index);
    Put(key, f.result);
  }
}

void PutWindows(KeyBytes& key, const Machine& m) {
  Put(key, m.factoryInterface.c_str(), m.factoryInterface.size() + 1);  // with its terminator
  Put(key, m.windows.known);
  Put(key, m.windows.major);
  Put(key, m.windows.minor);
  Put(key, m.windows.build);
}

// LUIDs differ from boot to boot: what counts is which adapter each one names.
std::int64_t AdapterOf(const Machine& m, std::int32_t high, std::uint32_t low) {
  for (std::size_t i = 0; i < m.context.size(); ++i) {
    if (m.context[i].luidHigh == high && m.context[i].luidLow == low) return static_cast<std::int64_t>(i);
  }
  return -1;
}

void PutContext(KeyBytes& key, const Machine& m) {
  Put(key, m.context.size());
  for (std::size_t i = 0; i < m.context.size(); ++i) {
    const AdapterContext& c = m.context[i];
    Put(key, c.index);
    Put(key, AdapterOf(m, c.luidHigh, c.luidLow));
    Put(key, c.hasDriverResult);
    Put(key, c.driverResult);
  }
}

void PutPreference(KeyBytes& key, const Machine& m) {
  const GpuPreference& p = m.preference;
  Put(key, static_cast<int>(p.state));
  Put(key, p.queryResult);
  for (const PreferenceOrder* o : {&p.highPerformance, &p.minimumPower}) {
    Put(key, o->endResult);
    Put(key, o->adapters.size());
    for (const PreferenceEntry& a : o->adapters) {
      const std::int64_t named = AdapterOf(m, a.luidHigh, a.luidLow);
      Put(key, named);
      // One no adapter has is named by its LUID in the second opinion's words.
      if (named < 0) {
        Put(key, a.luidLow);
        Put(key, a.luidHigh);
      }
      Put(key, a.hasIndex);
      Put(key, a.index);
    }
  }
}

void PutOwnList(KeyBytes& key, const mirel::KeywordList& list) {
  Put(key, "list", 4);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::u16string_view k = list[i];
    Put(key, k.size());
    Put(key, k.data(), k.size() * sizeof(char16_t));
  }
}

void PutConfiguration(std::string& out, const Machine& m, const mirel::KeywordList* ownList) {
  KeyBytes key(out);
  PutEnumeration(key, m);
  PutWindows(key, m);
  PutContext(key, m);
  PutPreference(key, m);
  if (ownList) PutOwnList(key, *ownList);
  key.Flush();
}

}  // namespace

Configuration& Configurations::Assess(const Machine& m, const mirel::KeywordList* ownList) {
  // Into one buffer, kept: most machines are of a configuration seen before.
  PutConfiguration(key_, m, ownList);
  if (const auto it = index_.find(key_); it != index_.end()) return *all_[it->second];
  index_.emplace(key_, all_.size());
  auto c = std::make_unique<Configuration>();
  c->id = all_.size();
  const Explanation x = Explain(m, ownList ? *ownList : list_);
  c->verdict = x.verdict;
  c->why = WhyOf(x, m);
  c->opinion = SecondOpinionOf(m, x.verdict.discrete);
  if (!m.enumeration.records.empty()) {
    c->firstName = mirel::ConvertWideToUtf8(m.enumeration.records.front().description.view());
  }
  for (const std::vector<Note>* notes : {&x.notes, static_cast<const std::vector<Note>*>(&c->opinion.notes)}) {
    for (const Note& n : *notes) {
      if (std::find(c->notes.begin(), c->notes.end(), n.code) == c->notes.end()) c->notes.push_back(n.code);
    }
  }
  if (hits_) c->hits = MachineHits(m, list_, first_);
  if (ownList) {
    c->ownList = true;
    c->list = *ownList;
  }
  if (snapshots_) c->snapshot = OneLine(WriteSnapshot(m));
  all_.push_back(std::move(c));
  return *all_.back();
}

}  // namespace mirelprobe

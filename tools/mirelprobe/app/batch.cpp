#include "batch.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "batch_groups.h"
#include "core_interface.h"
#include "exit_status.h"
#include "expect_file.h"
#include "explain.h"
#include "html.h"
#include "json_util.h"
#include "keyword_report.h"
#include "list_warnings.h"
#include "name_table.h"
#include "report.h"
#include "second_opinion.h"
#include "tally_file.h"
#include "text_file.h"
#include "what_if.h"

namespace mirelprobe {

namespace {

// A batch up to this size gets a line (and a page row) per machine; a bigger one only its groups.
constexpr std::size_t kTableMachines = 50;
// Unreadable machines named in the text of a big batch.
constexpr std::size_t kListedUnreadable = 20;

enum class State { kSame, kFlip, kReason, kNew, kUnread };

const char* StateCode(State s) {
  switch (s) {
    case State::kSame: return "same";
    case State::kFlip: return "flip";
    case State::kReason: return "reason";
    case State::kNew: return "new";
    case State::kUnread: return "unread";
  }
  return "same";
}

// A machine as the text table and the page show it (small batches only).
struct Row {
  std::string name;
  bool ok = false;
  std::string error;
  const Configuration* conf = nullptr;
  bool recordedDiffers = false;
  bool expected = false;
  std::vector<std::string> differences;
};

struct Counts {
  std::size_t machines = 0, unreadable = 0, recordedDiffers = 0, discrete = 0, unsupported = 0;
};

void WriteExpected(JsonWriter& w, const ExpectedVerdict& x) {
  w.StartObject();
  WriteVerdictMembers(w, x.verdict);
  if (x.why.known) WriteWhy(w, x.why);
  w.EndObject();
}

// Each group on a line, its machines below: all with --machines, else the first few.
std::string GroupLines(const Groups& groups, GroupKind kind) {
  std::string out;
  for (const Group* g : groups.Sorted(kind)) {
    out += "  " + Count(g->count, "machine", "machines") + ": " + GroupText(*g) + "\n";
    out += "      " + GroupMachines(*g, [](const std::string& m) { return Shown(m); }) + "\n";
  }
  return out;
}

// What a group's machines share on one side: the reason, and for a new or
// removed machine the answers.
void WriteGroupSide(JsonWriter& w, const ExpectedVerdict& x, bool answers) {
  w.StartObject();
  if (answers) {
    w.Key("discrete");
    w.Bool(x.verdict.discrete);
    w.Key("unsupported");
    w.Bool(x.verdict.unsupported);
  }
  if (x.why.known) {
    w.Key("rule");
    WriteString(w, x.why.rule);
    if (x.why.rule == "keyword") {
      w.Key("keyword");
      WriteString(w, CleanUtf8(x.why.keyword));
    }
    if (x.why.hasAdapter) {
      w.Key("adapterName");
      WriteString(w, CleanUtf8(x.why.adapterName));
    }
    if (!x.why.insideWord.empty()) {
      w.Key("insideWord");
      WriteString(w, CleanUtf8(x.why.insideWord));
    }
  }
  w.EndObject();
}

void WriteGroups(JsonWriter& w, const Groups& groups) {
  w.Key("groups");
  w.StartArray();
  for (GroupKind kind : {GroupKind::kFlip, GroupKind::kReason, GroupKind::kNew, GroupKind::kRemoved}) {
    for (const Group* g : groups.Sorted(kind)) {
      w.StartObject();
      w.Key("kind");
      w.String(GroupKindCode(kind));
      w.Key("count");
      w.Uint64(g->count);
      const bool answers = kind == GroupKind::kNew || kind == GroupKind::kRemoved;
      if (g->HasBefore()) {
        w.Key("before");
        WriteGroupSide(w, g->before, answers);
      }
      if (g->HasAfter()) {
        w.Key("after");
        WriteGroupSide(w, g->after, answers);
      }
      if (kind == GroupKind::kFlip) {
        w.Key("differences");
        w.StartArray();
        for (const std::string& d : g->differences) WriteString(w, CleanUtf8(d));
        w.EndArray();
      }
      w.Key("machines");
      w.StartArray();
      for (const std::string& m : g->machines) WriteString(w, CleanUtf8(m));
      w.EndArray();
      w.EndObject();
    }
  }
  w.EndArray();
}

class Batch {
 public:
  Batch(const Options& o, const ListInUse& list, const std::vector<std::string>& keep, unsigned width,
        Configurations& configurations)
      : o_(o),
        list_(list),
        keep_(keep),
        width_(width),
        configurations_(configurations),
        expect_(!o.expectFile.empty()),
        wantUses_(BatchNeedsHits(o, list)),
        groups_(o.json || o.machines) {}

  // Steps 1 and 2: the expect file read as an index of its entries, and the files
  // this batch writes as it goes started before the first machine. false: the run
  // cannot go on, and result() says why.
  bool Start();
  // Step 3: one machine compared, counted and written; the batch keeps no more of it.
  void Take(const AssessedMachine& m);
  // Steps 4 to 8.
  BatchResult Finish(const std::vector<Note>& inputNotes);
  BatchResult& result() { return result_; }

 private:
  struct Seen;
  State Compare(const AssessedMachine& m, const ExpectedVerdict* x, Seen& seen, Row& row);
  void WriteMachine(const AssessedMachine& m, const ExpectedVerdict* x, const Row& row, State state);
  void CorpusFacts();
  bool FilesIntoPlace();
  void Statuses();
  std::string Text() const;
  std::string ExpectText() const;
  void WriteCounts(JsonWriter& w) const;
  void WriteStatuses(JsonWriter& w) const;
  std::string Json();
  bool WritePage();
  void FinishEmpty(const std::vector<Note>& inputNotes);
  std::string Report();
  std::string Messages() const;
  bool Fail(int status, const std::string& message) {
    result_.fatal = message;
    result_.status = status;
    return false;
  }

  const Options& o_;
  const ListInUse& list_;
  const std::vector<std::string>& keep_;
  unsigned width_;
  Configurations& configurations_;
  const bool expect_;
  const bool wantUses_;
  BatchResult result_;

  ExpectIndex expected_;
  std::unique_ptr<ExpectWriter> expectWriter_;
  std::string expectRefusal_;
  int expectRefusalStatus_ = kExitCapture;
  // Names, each once in an expect file: those of the --expect file by their number there, the rest here.
  std::vector<bool> writtenExpected_;
  NameTable written_;
  std::unique_ptr<TallyWriter> tally_;
  std::string tallyRefusal_;

  Groups groups_;
  struct Comparison {
    bool known = false;
    State state = State::kSame;
    Group* group = nullptr;  // a flip's holds how the verdict differs
  };
  using ComparisonKey = std::pair<const ExpectedVerdict*, const Configuration*>;
  struct ComparisonHash {
    std::size_t operator()(const ComparisonKey& k) const {
      const std::hash<const void*> h;
      return h(k.first) * 31 ^ h(k.second);
    }
  };
  std::unordered_map<ComparisonKey, Comparison, ComparisonHash> comparisons_;
  // What the batch keeps of each configuration: one look a machine.
  struct Seen {
    std::string verdictPart;  // as the expect file's lines give it, once one is written
    const ExpectedVerdict* expected = nullptr;
    Comparison* comparison = nullptr;  // against expected: its machines mostly meet the same one
  };
  std::unordered_map<const Configuration*, Seen> seen_;
  Counts counts_;
  OpinionTally opinions_;
  std::vector<Row> rows_;  // while the batch is small
  bool table_ = true;
  std::vector<std::pair<std::string, std::string>> unreadable_;  // the first few: name, error
  std::unique_ptr<ReportJson> report_;

  std::vector<Note> inputNotes_;
  std::vector<std::pair<std::string, const ExpectedVerdict*>> removed_;
  std::map<std::string, std::size_t> noteCounts_;
  std::vector<KeywordUse> uses_;
  std::vector<Note> warnings_;
  std::size_t read_ = 0, flips_ = 0;
  bool outputFailed_ = false;
  std::vector<std::pair<int, std::size_t>> statuses_;
};

bool Batch::Start() {
  if (expect_) {
    std::string why;
    bool read = false;
    try {
      read = expected_.Load(o_.expectFile, why);
    } catch (const std::bad_alloc&) {
      // The file's fault, not the tool's: it needs more memory than is left.
      why = "too large for the memory left";
    }
    if (!read) return Fail(kExitExpectFile, o_.expectFile + ": " + why);
  }
  if (!o_.writeExpectFile.empty()) {
    std::string why;
    expectWriter_ = std::make_unique<ExpectWriter>();
    if (!expectWriter_->Open(o_.writeExpectFile, o_.force, keep_, list_.source, list_.file, *list_.keywords, why)) {
      expectWriter_.reset();
      expectRefusal_ = o_.writeExpectFile + ": " + why;
    } else {
      writtenExpected_.assign(expected_.size(), false);
    }
  }
  if (!o_.tallyFile.empty()) {
    std::string why;
    tally_ = std::make_unique<TallyWriter>();
    if (!tally_->Open(o_.tallyFile, o_.force, keep_, list_, why)) {
      tally_.reset();
      tallyRefusal_ = o_.tallyFile + ": " + why;
    }
  }
  if (o_.json && !o_.keywordReport) {
    report_ = std::make_unique<ReportJson>("batch");
    WriteListInUse(report_->writer(), list_);
    report_->writer().Key("snapshots");
    report_->writer().StartArray();
  }
  return true;
}

// Against the expect file: the same verdict, a flip, the same verdict for
// another reason, or a machine the file lacks.
State Batch::Compare(const AssessedMachine& m, const ExpectedVerdict* x, Seen& seen, Row& row) {
  // What a configuration against an expected verdict gives is worked out once:
  // machines alike meet the same few expected verdicts again and again.
  if (!seen.comparison || seen.expected != x) {
    seen.comparison = &comparisons_[{x, m.conf}];
    seen.expected = x;
  }
  Comparison& k = *seen.comparison;
  if (!k.known) {
    k.known = true;
    const Configuration& c = *m.conf;
    const ExpectedVerdict now{c.verdict, c.why};
    if (!x) {
      k.state = State::kNew;
      k.group = &groups_.Find(GroupKind::kNew, nullptr, &now, {});
    } else if (const auto differences = Differences(c.verdict, x->verdict); !differences.empty()) {
      k.state = State::kFlip;
      k.group = &groups_.Find(GroupKind::kFlip, x, &now, differences);
    } else if (x->why.known && !SameReason(x->why, c.why)) {
      k.state = State::kReason;
      k.group = &groups_.Find(GroupKind::kReason, x, &now, {});
    }
  }
  if (k.group) groups_.Count(*k.group, m.name);
  if (k.state == State::kFlip && (table_ || report_)) row.differences = k.group->differences;
  return k.state;
}

void Batch::WriteMachine(const AssessedMachine& m, const ExpectedVerdict* x, const Row& row, State state) {
  JsonWriter& w = report_->writer();
  w.StartObject();
  w.Key("file");
  WriteString(w, CleanUtf8(m.origin));
  w.Key("snapshot");
  WriteString(w, CleanUtf8(m.name));
  if (const Configuration* c = m.ok ? m.conf : nullptr) {
    WriteVerdictMembers(w, c->verdict);
    WriteWhy(w, c->why);
    if (c->ownList) {
      w.Key("listFrom");
      w.String("report");
    }
    if (m.recordedDiffers) {
      w.Key("recordedDiffers");
      w.Bool(true);
    }
    w.Key("secondOpinion");
    w.String(OpinionCode(c->opinion.opinion));
    if (!c->notes.empty()) {
      w.Key("notes");
      w.StartArray();
      for (const std::string& n : c->notes) w.String(n.c_str());
      w.EndArray();
    }
  } else {
    w.Key("error");
    WriteString(w, CleanUtf8(m.error));
  }
  if (expect_) {
    w.Key("state");
    w.String(StateCode(state));
    w.Key("expected");
    if (x) {
      WriteExpected(w, *x);
    } else {
      w.Null();
    }
    w.Key("differences");
    w.StartArray();
    for (const std::string& d : row.differences) WriteString(w, CleanUtf8(d));
    w.EndArray();
  }
  w.EndObject();
}

void Batch::Take(const AssessedMachine& m) {
  ++counts_.machines;
  Row row;
  if (table_) row.name = m.name;
  row.ok = m.ok;
  State state = State::kSame;
  std::uint32_t number = NameTable::kNone;
  const ExpectedVerdict* x = expect_ ? expected_.Take(m.name, number) : nullptr;
  if (!m.ok) {
    state = State::kUnread;
    ++counts_.unreadable;
    row.error = m.error;
    if (unreadable_.size() < kListedUnreadable) unreadable_.emplace_back(m.name, m.error);
  } else {
    Configuration& c = *m.conf;
    if (c.machines++ == 0) c.firstTaken = counts_.machines;
    row.conf = &c;
    row.recordedDiffers = m.recordedDiffers;
    counts_.recordedDiffers += m.recordedDiffers;
    counts_.discrete += c.verdict.discrete;
    counts_.unsupported += c.verdict.unsupported;
    opinions_.Add(m.name, c.opinion);
    Seen& seen = seen_[&c];
    if (expect_) state = Compare(m, x, seen, row);
    if (expectWriter_ && expectRefusal_.empty()) {
      bool fresh = false;
      if (number != NameTable::kNone) {
        fresh = !writtenExpected_[number];
        writtenExpected_[number] = true;
      } else {
        written_.Insert(m.name, fresh);
      }
      if (!fresh) {
        expectRefusal_ = o_.writeExpectFile + ": not written, since two snapshots are named " + Quote(m.name) +
                         " (the second: " + m.origin + ")";
      } else {
        if (seen.verdictPart.empty()) seen.verdictPart = VerdictPart(c.verdict, c.why);
        expectWriter_->Add(m.name, seen.verdictPart);
      }
    }
  }
  row.expected = x != nullptr;
  if (tally_) tally_->Add(m);
  if (report_) WriteMachine(m, x, row, state);
  if (table_ && rows_.size() < kTableMachines) {
    rows_.push_back(std::move(row));
  } else if (table_) {
    table_ = false;
    rows_.clear();
    rows_.shrink_to_fit();
  }
}

// Step 4: what the corpus holds beyond single machines: the removed ones, the
// notes and keyword hits of each configuration times its machines, the list's
// warnings over them all.
void Batch::CorpusFacts() {
  if (expect_) removed_ = expected_.NotTaken();
  for (const auto& [name, x] : removed_) groups_.Add(GroupKind::kRemoved, x, nullptr, {}, name);
  // In the order their first machines came, which one replay and any merge share.
  std::vector<const Configuration*> seen;
  for (const auto& c : configurations_.all()) {
    if (c->machines) seen.push_back(c.get());
  }
  std::sort(seen.begin(), seen.end(), [](const Configuration* a, const Configuration* b) {
    return a->firstTaken < b->firstTaken;
  });
  if (wantUses_) uses_ = NoUses(*list_.keywords);
  for (const Configuration* c : seen) {
    for (const std::string& n : c->notes) noteCounts_[n] += c->machines;
    if (wantUses_) AddHits(uses_, c->hits, c->machines);
  }
  read_ = counts_.machines - counts_.unreadable;
  warnings_ = list_.warnings;
  if (list_.source != "built-in") {
    for (Note& n : UseWarnings(*list_.keywords, uses_, read_ > 1)) warnings_.push_back(std::move(n));
  }
  flips_ = groups_.Machines(GroupKind::kFlip);
}

// Step 5: the expect file and the tally put in place, or refused. false: the run
// fails as a whole (under --json an output that cannot be written is the run's error).
bool Batch::FilesIntoPlace() {
  if (!o_.writeExpectFile.empty()) {
    if (expectRefusal_.empty() && counts_.unreadable) {
      expectRefusal_ = o_.writeExpectFile + ": not written, since " +
                       Count(counts_.unreadable, "snapshot", "snapshots") + " could not be read";
      expectRefusalStatus_ = kExitSnapshot;
    }
    std::string why;
    if (expectRefusal_.empty() && !expectWriter_->Commit(why)) expectRefusal_ = o_.writeExpectFile + ": " + why;
    if (!expectRefusal_.empty()) {
      expectWriter_.reset();
      // Under --json an output that cannot be written is the run's error; one left
      // unwritten for unreadable machines is not, so that their status never hides a flip.
      if (o_.json && expectRefusalStatus_ == kExitCapture) return Fail(kExitCapture, expectRefusal_);
      result_.err += ToolLine(expectRefusal_);
      outputFailed_ = outputFailed_ || expectRefusalStatus_ == kExitCapture;
    } else {
      result_.err += ToolLine("wrote the verdicts of " + Count(expectWriter_->count(), "snapshot", "snapshots") + " to " +
                          o_.writeExpectFile + " (" + std::to_string(expectWriter_->bytes()) + " bytes)");
    }
  }
  if (!o_.tallyFile.empty()) {
    std::string why;
    if (tallyRefusal_.empty() && !tally_->Commit(inputNotes_, why)) tallyRefusal_ = o_.tallyFile + ": " + why;
    if (!tallyRefusal_.empty()) {
      if (o_.json) return Fail(kExitCapture, tallyRefusal_);
      result_.err += ToolLine(tallyRefusal_);
      outputFailed_ = true;
    } else {
      result_.err += ToolLine("wrote the tally of " + Count(counts_.machines, "machine", "machines") + " to " +
                          o_.tallyFile);
    }
  }
  return true;
}

// Step 6: every status that applied, in their order.
void Batch::Statuses() {
  for (int s : kBatchStatusOrder) {
    const std::size_t n = s == kExitExpectDiffers     ? flips_
                          : s == kExitRecordedDiffers ? counts_.recordedDiffers
                          : s == kExitCapture         ? static_cast<std::size_t>(outputFailed_)
                          : s == kExitSnapshot        ? counts_.unreadable
                                                      : 0;
    if (n) statuses_.emplace_back(s, n);
  }
  result_.status = statuses_.empty() ? kExitOk : statuses_.front().first;
}

std::string Batch::ExpectText() const {
  std::string out;
  const std::size_t changes = flips_ + groups_.Machines(GroupKind::kReason) + groups_.Machines(GroupKind::kNew) +
                              removed_.size();
  if (changes == 0) out += "\nAll " + Count(read_, "verdict matches ", "verdicts match ") + o_.expectFile + ".\n";
  const std::pair<GroupKind, std::string> sections[] = {
      {GroupKind::kFlip, "Flips against " + o_.expectFile},
      {GroupKind::kReason, "Reasons changed without a flip against " + o_.expectFile},
      {GroupKind::kNew, "New machines, not in " + o_.expectFile},
      {GroupKind::kRemoved, "Removed machines, in " + o_.expectFile + " but not replayed"}};
  for (const auto& [kind, title] : sections) {
    const std::size_t n = groups_.Machines(kind);
    if (!n) continue;
    out += "\n" + title + " (" + Count(n, "machine", "machines") + ", " + Count(groups_.Count(kind), "group", "groups") +
           "):\n" + GroupLines(groups_, kind);
  }
  return out;
}

// A line per machine while the batch is small; else the counts and the first
// machines that could not be read. Then the comparison, the notes, the opinions.
std::string Batch::Text() const {
  std::string out;
  if (table_) {
    std::size_t nameWidth = 0;
    for (const Row& r : rows_) nameWidth = std::max(nameWidth, TextColumns(Shown(r.name)) + 1);
    nameWidth = std::min<std::size_t>(nameWidth, 48);
    for (const Row& r : rows_) {
      out += Padded(Shown(r.name) + ":", nameWidth) + " ";
      if (!r.ok) {
        out += "error: " + Shown(r.error) + "\n";
      } else if (o_.summary) {
        out += SummaryLine(r.conf->verdict);
      } else {
        out += "discrete " + Padded(YesNo(r.conf->verdict.discrete) + ",", 4) + " unsupported " +
               Padded(YesNo(r.conf->verdict.unsupported) + ",", 4) + " " + WhyText(r.conf->why) +
               (r.conf->ownList ? " (its own list)" : "") + (r.recordedDiffers ? " (RECORDED VERDICT DIFFERS)" : "") +
               "\n";
      }
    }
  } else {
    out += Count(counts_.machines, "machine", "machines") + " replayed in " +
           Count(configurations_.all().size(), "configuration", "configurations") + ": discrete yes " +
           std::to_string(counts_.discrete) + ", unsupported yes " + std::to_string(counts_.unsupported);
    out += counts_.unreadable ? ", " + std::to_string(counts_.unreadable) + " could not be read.\n" : ".\n";
    if (!unreadable_.empty()) {
      out += "\nCould not be read (" + std::to_string(counts_.unreadable) + "):\n";
      for (const auto& [name, error] : unreadable_) out += "  " + Shown(name) + ": " + Shown(error) + "\n";
      if (counts_.unreadable > unreadable_.size()) {
        out += "  and " + std::to_string(counts_.unreadable - unreadable_.size()) + " more\n";
      }
    }
  }
  if (expect_) out += ExpectText();
  if (!noteCounts_.empty()) {
    out += "\nMachines with each note:\n";
    for (const auto& [code, n] : noteCounts_) out += "  " + Padded(code, 40) + " " + std::to_string(n) + "\n";
  }
  return out + opinions_.Text();
}

void Batch::WriteCounts(JsonWriter& w) const {
  w.Key("counts");
  w.StartObject();
  w.Key("snapshots");
  w.Uint64(counts_.machines);
  w.Key("unreadable");
  w.Uint64(counts_.unreadable);
  w.Key("recordedDiffers");
  w.Uint64(counts_.recordedDiffers);
  w.Key("discrete");
  w.Uint64(counts_.discrete);
  w.Key("unsupported");
  w.Uint64(counts_.unsupported);
  w.Key("configurations");
  w.Uint64(configurations_.all().size());
  if (expect_) {
    w.Key("flips");
    w.Uint64(flips_);
    w.Key("reasonChanges");
    w.Uint64(groups_.Machines(GroupKind::kReason));
    w.Key("new");
    w.Uint64(groups_.Machines(GroupKind::kNew));
    w.Key("removed");
    w.Uint64(removed_.size());
  }
  w.EndObject();
}

void Batch::WriteStatuses(JsonWriter& w) const {
  w.Key("statuses");
  w.StartArray();
  for (const auto& [s, n] : statuses_) {
    w.StartObject();
    w.Key("status");
    w.Int(s);
    w.Key("kind");
    w.String(ExitStatusName(s));
    w.Key("count");
    w.Uint64(n);
    w.EndObject();
  }
  w.EndArray();
}

std::string Batch::Json() {
  JsonWriter& w = report_->writer();
  w.EndArray();
  if (expect_) {
    w.Key("removed");
    w.StartArray();
    for (const auto& [name, x] : removed_) {
      w.StartObject();
      w.Key("snapshot");
      WriteString(w, CleanUtf8(name));
      w.Key("expected");
      WriteExpected(w, *x);
      w.EndObject();
    }
    w.EndArray();
    WriteGroups(w, groups_);
  }
  WriteCounts(w);
  w.Key("notes");
  w.StartObject();
  for (const auto& [code, n] : noteCounts_) {
    w.Key(code.c_str());
    w.Uint64(n);
  }
  w.EndObject();
  WriteStatuses(w);
  std::vector<Note> all = warnings_;
  all.insert(all.end(), inputNotes_.begin(), inputNotes_.end());
  WriteWarnings(w, all);
  return report_->Text();
}

// Step 8: the page; false when it cannot be written under --json.
bool Batch::WritePage() {
  std::vector<std::string> kept = keep_;
  if (!o_.writeExpectFile.empty()) kept.push_back(o_.writeExpectFile);
  if (!o_.tallyFile.empty()) kept.push_back(o_.tallyFile);
  HtmlBatch page;
  page.keywordSource = list_.source == "file" ? list_.file : "built-in";
  page.keywordCount = list_.keywords->size();
  page.keywords = list_.keywords;
  page.uses = &uses_;
  page.warnings = warnings_;
  page.warnings.insert(page.warnings.end(), inputNotes_.begin(), inputNotes_.end());
  page.expectFile = o_.expectFile;
  page.tally = &opinions_;
  page.machines = counts_.machines;
  page.unreadable = counts_.unreadable;
  page.discrete = counts_.discrete;
  page.unsupported = counts_.unsupported;
  page.groups = &groups_;
  page.tableOmitted = !table_;
  for (const Row& r : rows_) {
    HtmlBatchRow h;
    h.file = r.name;
    h.ok = r.ok;
    h.error = r.error;
    if (r.conf) {
      const Why& why = r.conf->why;
      h.verdict = r.conf->verdict;
      h.rule = why.rule;
      if (why.rule == "keyword") h.deciding = Quote(why.keyword);
      if (why.hasAdapter) h.deciding += (h.deciding.empty() ? "" : " in ") + ("adapter " + std::to_string(why.adapter));
      h.adapterName = why.adapterName;
      h.firstName = r.conf->firstName;
      h.opinion = r.conf->opinion.opinion;
    }
    h.expected = r.expected;
    h.differences = r.differences;
    page.rows.push_back(std::move(h));
  }
  const std::string text = HtmlBatchPage(page);
  const WriteOutcome wrote = WriteFileSafely(o_.htmlFile, text, o_.force, kept);
  if (wrote.ok) {
    result_.err += ToolLine("wrote the batch as a page to " + o_.htmlFile + " (" + std::to_string(text.size()) + " bytes)");
    return true;
  }
  if (o_.json) return Fail(kExitCapture, o_.htmlFile + ": " + wrote.error);
  result_.err += ToolLine(o_.htmlFile + ": " + wrote.error);
  outputFailed_ = true;
  return true;
}

// No machine at all: the run fails, but for a part of a stream that only writes its tally.
void Batch::FinishEmpty(const std::vector<Note>& inputNotes) {
  // A part of a stream may hold no machine: its tally says so, for the merge.
  if (!o_.tallyFile.empty() && o_.writeExpectFile.empty() && o_.htmlFile.empty() && !o_.json) {
    inputNotes_ = inputNotes;
    FilesIntoPlace();
    Statuses();
    return;
  }
  const std::string first = !o_.mergeFiles.empty()  ? o_.mergeFiles.front()
                            : o_.replayFiles.empty() ? std::string("-")
                                                     : o_.replayFiles.front();
  Fail(kExitSnapshot, first + (!o_.mergeFiles.empty()                                   ? ": no machines in these tallies"
                               : first != "-" && KindOfPath(first) == PathKind::Folder ? ": no snapshots (*.json) in this folder"
                                                                                         : ": no snapshots in this stream"));
}

std::string Batch::Report() {
  if (!o_.keywordReport) return report_ ? Json() : FitToColumns(Text(), width_);
  if (!o_.json) return FitToColumns(KeywordReportText(list_, uses_, read_) + (expect_ ? ExpectText() : ""), width_);
  return KeywordReportJson(list_, uses_, read_, warnings_, [&](JsonWriter& w) {
    if (expect_) WriteGroups(w, groups_);
    WriteCounts(w);
    WriteStatuses(w);
  });
}

// Beside the report, on standard error: warnings (unless --json carries them) and what went wrong.
std::string Batch::Messages() const {
  std::string err;
  if (!o_.json) {
    for (const Note& n : warnings_) err += ToolLine("warning: " + n.text);
    for (const Note& n : inputNotes_) err += ToolLine("warning: " + n.text);
  }
  if (flips_) err += ToolLine(Count(flips_, "verdict", "verdicts") + " flipped against " + o_.expectFile);
  if (counts_.recordedDiffers) {
    err += ToolLine(Count(counts_.recordedDiffers, "report replays", "reports replay") + " to another verdict than recorded");
  }
  if (counts_.unreadable) {
    err += ToolLine(std::to_string(counts_.unreadable) + " of " + Count(counts_.machines, "snapshot", "snapshots") +
                    " could not be read");
  }
  return err;
}

BatchResult Batch::Finish(const std::vector<Note>& inputNotes) {
  if (counts_.machines == 0) {
    FinishEmpty(inputNotes);
    return result_;
  }
  // Walks find these in their own order; sorted, one replay and a merge agree.
  inputNotes_ = inputNotes;
  std::sort(inputNotes_.begin(), inputNotes_.end(),
            [](const Note& a, const Note& b) { return a.text != b.text ? a.text < b.text : a.code < b.code; });
  CorpusFacts();
  if (!FilesIntoPlace()) return result_;
  // Step 7: the report. The page may still fail, so the statuses come after it.
  if (!o_.htmlFile.empty() && !WritePage()) return result_;
  Statuses();
  result_.out = Report();
  result_.err += Messages();
  return result_;
}

}  // namespace

bool ReplayedMachines::Next(AssessedMachine& m) {
  if (!machines_.Next(record_)) return false;
  // Swapped, not moved: the record's next machine writes into the storage the last one had.
  m.name.swap(record_.name);
  m.origin.swap(record_.origin);
  m.ok = record_.ok;
  m.error.swap(record_.error);
  m.conf = nullptr;
  m.recordedDiffers = false;
  if (m.ok) {
    const bool own = ownLists_ && record_.recorded.hasKeywords;
    m.conf = &configurations_.Assess(record_.machine, own ? &record_.recorded.keywords : nullptr);
    // 16 only when a report's own list does not give what it recorded; a verdict
    // that only --keywords changes is what the corpus run is for.
    if (record_.recorded.hasVerdict) {
      const bool judgedApart = !own && record_.recorded.hasKeywords;
      const Verdict ownVerdict =
          judgedApart ? Explain(record_.machine, record_.recorded.keywords).verdict : m.conf->verdict;
      m.recordedDiffers =
          JudgeReplay(record_.recorded.verdict, ownVerdict, m.conf->verdict) == ReplayOutcome::Differs;
    }
  }
  return true;
}

bool IsBatch(const Options& o) {
  if (!o.mergeFiles.empty() || !o.tallyFile.empty()) return true;
  if (o.replayFiles.size() != 1 || !o.expectFile.empty() || !o.writeExpectFile.empty() || o.keywordReport) return true;
  const std::string& t = o.replayFiles.front();
  return t != "-" && KindOfPath(t) == PathKind::Folder;
}

bool BatchNeedsHits(const Options& o, const ListInUse& list) {
  return list.source != "built-in" || o.keywordReport || !o.htmlFile.empty();
}

BatchResult RunBatch(const Options& o, AssessedSource& machines, Configurations& configurations,
                     const std::vector<Note>& notes, const ListInUse& list, const std::vector<std::string>& keep,
                     unsigned width, Progress& progress) {
  Batch batch(o, list, keep, width, configurations);
  if (!batch.Start()) return batch.result();
  AssessedMachine m;
  std::size_t taken = 0;
  while (machines.Next(m)) {
    batch.Take(m);
    progress.Tick(++taken, machines.Done());
  }
  progress.End();
  return batch.Finish(notes);
}

}  // namespace mirelprobe

#include "machine_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "debug_log.h"
#include "json_util.h"
#include "reader_limits.h"
#include "text_encoding.h"
#include "text_file.h"

namespace mirelprobe {

namespace {

// Deeper than any corpus is sorted.
constexpr int kMostFolderDepth = 32;

bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The name every host gives the DLL's log.
constexpr const char* kDebugLogName = "debug.log";

// The one rule for which files of a folder a walk reads.
bool WalkReads(const std::string& name) {
  return (EndsWith(name, ".json") && !EndsWith(name, ".expect.json")) || FileNameOf(name) == kDebugLogName;
}

// A line may hold a --json report, so a stream's lines have a report's limit.
std::string LimitText() {
  return "larger than " + std::to_string(kMaxReportBytes >> 20) +
         " MiB, mirelprobe's own limit for a line of a stream, as for a report (the DLL sets no such limit)";
}

void Fill(MachineRecord& r, std::string name, std::string origin, SnapshotRead read) {
  r.name = std::move(name);
  r.origin = std::move(origin);
  r.ok = read.ok;
  r.error = std::move(read.error);
  r.machine = std::move(read.machine);
  r.recorded = std::move(read.recorded);
}

// A document from standard input, decoded as a file's would be.
SnapshotRead ParseDecoded(std::string bytes) {
  DecodedText text = DecodeText(std::move(bytes));
  if (text.ok) return ParseSnapshot(text.utf8);
  SnapshotRead read;
  read.error = text.error;
  return read;
}

void Unreadable(MachineRecord& r, std::string name, std::string origin, std::string error) {
  SnapshotRead none;
  none.error = std::move(error);
  Fill(r, std::move(name), std::move(origin), std::move(none));
}

// A debug.log as machines, one per logged call, named "NAME call N" by its place
// in the log; what a log cannot tell each machine says itself (fromLog).
class LogSource : public MachineSource {
 public:
  LogSource(std::string name, std::string origin, DebugLogRead log)
      : name_(std::move(name)), origin_(std::move(origin)), log_(std::move(log)) {}

  bool Next(MachineRecord& record) override {
    if (log_.calls.empty() && !told_) {
      told_ = true;
      Unreadable(record, name_, origin_, "a debug.log without a GetDiscreteGraphicsInfo call");
      return true;
    }
    if (next_ == log_.calls.size()) return false;
    LoggedCall& c = log_.calls[next_++];
    record.name = name_ + " call " + std::to_string(next_);
    record.origin = origin_ + ":" + std::to_string(c.line);
    record.ok = true;
    record.error.clear();
    record.machine = std::move(c.machine);
    record.recorded = Recorded();
    return true;
  }

 private:
  std::string name_, origin_;
  DebugLogRead log_;
  std::size_t next_ = 0;
  bool told_ = false;
};

// A file that is a debug.log, as its machines; null for any other file, which is
// then read as a snapshot or report.
std::unique_ptr<MachineSource> LogIn(const std::string& name, const std::string& path) {
  const FileRead read = ReadTextFileLimited(path, kMaxDebugLogBytes, "a debug.log");
  if (!read.ok || !LooksLikeDebugLog(read.bytes)) return nullptr;
  return std::make_unique<LogSource>(name, path, ReadDebugLog(read.bytes));
}

// A folder's *.json files and subfolders in name order, one folder listed at a time.
class FolderSource : public MachineSource {
 public:
  FolderSource(std::string root, std::vector<Note>* notes) : root_(std::move(root)), notes_(notes) {}

  bool Next(MachineRecord& record) override {
    if (log_ && log_->Next(record)) return true;
    log_.reset();
    if (!started_) {
      started_ = true;
      if (!Enter(root_, "", 0)) {
        Unreadable(record, root_, root_, error_);
        return true;
      }
    }
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      if (f.next == f.names.size()) {
        frames_.pop_back();
        continue;
      }
      const std::string n = f.names[f.next++];
      const bool separated = !f.path.empty() && (f.path.back() == '/' || f.path.back() == '\\');
      const std::string path = separated ? f.path + n : f.path + PathSeparator() + n;
      const std::string name = f.prefix + n;
      const PathKind kind = KindOfPath(path);
      if (kind == PathKind::Folder) {
        const int depth = static_cast<int>(frames_.size());
        if (!Enter(path, name + "/", depth)) {
          Unreadable(record, name, path, error_);
          return true;
        }
      } else if (kind == PathKind::File && WalkReads(n)) {
        if (FileNameOf(n) != kDebugLogName) {
          Fill(record, name, path, ReadSnapshotFile(path));
          return true;
        }
        if ((log_ = LogIn(name, path)) && log_->Next(record)) return true;
        Unreadable(record, name, path, "not a debug.log the DLL wrote");
        return true;
      }
    }
    return false;
  }

 private:
  struct Frame {
    std::string path, prefix;
    FileIdentity id;
    std::vector<std::string> names;
    std::size_t next = 0;
  };
  std::unique_ptr<MachineSource> log_;  // the calls of a debug.log met on the walk

  void Skip(const std::string& code, const std::string& text) {
    if (notes_) notes_->push_back({code, text});
  }

  // Pushes the folder unless it was walked already; false (with error_) when it cannot be listed.
  bool Enter(const std::string& path, const std::string& prefix, int depth) {
    FileIdentity id;
    if (IdentityOf(path, id)) {
      for (const Frame& f : frames_) {
        if (f.id == id) {
          Skip("folder-loop", path + ": a link back to the folder " + (f.prefix.empty() ? root_ : f.path) +
                                  " it is inside; skipped");
          return true;
        }
      }
      const auto seen = walked_.find(id);
      if (seen != walked_.end()) {
        Skip("folder-repeat", path + ": the folder " + seen->second + " again (a link); skipped");
        return true;
      }
      walked_.emplace(id, path);
    }
    if (depth > kMostFolderDepth) {
      Skip("folder-too-deep", path + ": folders nested deeper than " + std::to_string(kMostFolderDepth) + "; skipped");
      return true;
    }
    Frame f;
    f.path = path;
    f.prefix = prefix;
    f.id = id;
    std::string why;
    if (!ListFolder(path, f.names, why)) {
      error_ = why;
      return false;
    }
    std::sort(f.names.begin(), f.names.end(), [](const std::string& a, const std::string& b) {
      return OriginBefore(a, b) || (!OriginBefore(b, a) && a < b);
    });
    frames_.push_back(std::move(f));
    return true;
  }

  std::string root_;
  std::vector<Note>* notes_;
  bool started_ = false;
  std::vector<Frame> frames_;
  std::map<FileIdentity, std::string> walked_;
  std::string error_;
};

// Up to limit bytes from where the file stands.
std::string ReadUpTo(std::FILE* file, std::size_t limit) {
  std::string bytes(std::min<std::size_t>(limit, std::size_t{1} << 20), '\0');
  std::size_t got = 0;
  while (got < limit) {
    if (got == bytes.size()) bytes.resize(std::min(limit, bytes.size() * 2));
    const std::size_t n = std::fread(&bytes[got], 1, bytes.size() - got, file);
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

// Targets one after another.
class TargetsSource : public MachineSource {
 public:
  TargetsSource(std::vector<std::string> targets, std::vector<Note>* notes, LineNames lines)
      : targets_(std::move(targets)), notes_(notes), lines_(std::move(lines)) {}

  bool Next(MachineRecord& record) override {
    for (;;) {
      if (current_ && current_->Next(record)) return true;
      current_.reset();
      if (next_ == targets_.size()) return false;
      const std::string& t = targets_[next_++];
      ReplayInput in = OpenReplayInput(t, notes_, lines_, kMaxReportBytes);
      const std::string name = t == "-" ? "standard input" : FileNameOf(t);
      if (in.machines) {
        current_ = std::move(in.machines);
        continue;
      }
      if (in.single && in.reread && (current_ = LogIn(name, t))) continue;
      if (in.single) {
        Fill(record, name, t, in.reread ? ReadSnapshotFile(t) : ParseDecoded(std::move(in.document)));
      } else {
        Unreadable(record, name, t, in.error);
      }
      return true;
    }
  }

  double Done() const override {
    if (targets_.size() != 1) return -1;
    return current_ ? current_->Done() : next_ == 1 ? 1.0 : 0.0;
  }

 private:
  std::vector<std::string> targets_;
  std::vector<Note>* notes_;
  LineNames lines_;
  std::size_t next_ = 0;
  std::unique_ptr<MachineSource> current_;
};

}  // namespace

std::string WalkReading(const std::string& path, const std::vector<std::string>& targets) {
  if (!WalkReads(path)) return "";
  for (const std::string& t : targets) {
    if (t != "-" && KindOfPath(t) == PathKind::Folder && InsideFolder(path, t)) return t;
  }
  return "";
}

bool OriginBefore(std::string_view a, std::string_view b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto rank = [](unsigned char c) { return c == '/' || c == '\\' ? 0 : c + 1; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      // Leading zeros aside, the longer run is the bigger number.
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj;
      const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
      if (c != 0) return c < 0;
      if (ei - i != ej - j) return ei - i < ej - j;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return rank(static_cast<unsigned char>(a[i])) < rank(static_cast<unsigned char>(b[j]));
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

StreamSource::StreamSource(std::FILE* file, bool owned, std::string shown, std::uint64_t firstLine, std::uint64_t size)
    : file_(file), owned_(owned), shown_(std::move(shown)), firstLine_(firstLine), size_(size),
      lines_(file, kMaxReportBytes) {}

StreamSource::~StreamSource() {
  if (owned_ && file_) std::fclose(file_);
}

bool StreamSource::Next(MachineRecord& record) {
  bool tooLong = false;
  while (lines_.Next(line_, tooLong)) {
    const std::uint64_t number = firstLine_ + lines_.number() - 1;
    at_.assign(shown_).append(":").append(std::to_string(number));
    const std::string& at = at_;
    if (tooLong) {
      Unreadable(record, at, at, "line " + std::to_string(number) + ": " + LimitText());
      return true;
    }
    if (BlankLine(line_)) continue;
    // Read where it lies, into the record's storage, kept from line to line.
    record.ok = ParseSnapshotInto(line_, true, record.machine, record.recorded, machineName_, record.error);
    if (!record.ok) record.error = "line " + std::to_string(number) + ": " + record.error;
    record.name = record.ok && !machineName_.empty() ? machineName_ : at;
    record.origin = at;
    return true;
  }
  if (lines_.failed() && !reported_) {
    reported_ = true;
    const std::string at = shown_ + ":" + std::to_string(firstLine_ + lines_.number());
    Unreadable(record, at, at, "cannot read further: " + lines_.ErrorText());
    return true;
  }
  return false;
}

double StreamSource::Done() const {
  return size_ ? std::min(1.0, static_cast<double>(lines_.consumed()) / static_cast<double>(size_)) : -1;
}

ReplayInput OpenReplayInput(const std::string& target, std::vector<Note>* notes, const LineNames& lines,
                            std::size_t documentLimit) {
  ReplayInput in;
  const bool standardInput = target == "-";
  if (!standardInput && KindOfPath(target) == PathKind::Folder) {
    in.machines = std::make_unique<FolderSource>(target, notes);
    return in;
  }
  errno = 0;
  std::FILE* file = standardInput ? stdin : OpenFile(target, false);
  if (!file) {
    in.error = "cannot open: " + ErrnoText(errno);
    return in;
  }
  // Enough to tell a stream from one document: a snapshot's limit, plus one byte.
  std::string head = ReadUpTo(file, kMaxSnapshotBytes + 1);
  if (std::ferror(file)) {
    in.error = "cannot read: " + std::string(std::strerror(errno));
    if (!standardInput) std::fclose(file);
    return in;
  }
  // A byte-order mark before the first line is no part of it. UTF-16 is looked
  // at decoded, and a stream of it decoded line by line as it is read.
  const Utf16Mark utf16 = Utf16MarkOf(head);
  const std::size_t bom = utf16.encoding ? 2 : head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const std::string decoded = utf16.encoding ? Utf16ToUtf8(head.data() + 2, head.size() - 2, utf16.bigEndian) : "";
  const std::string& text = utf16.encoding ? decoded : head;
  // The first non-blank line, and whether something follows it.
  constexpr const char* kBlanks = " \t\r\n";
  const std::size_t at = text.find_first_not_of(kBlanks, utf16.encoding ? 0 : bom);
  const std::size_t end = text.find('\n', at);
  // Named lines are a stream whatever they hold: a part of one may have one line, or none.
  bool stream = !lines.name.empty();
  if (!stream && end != std::string::npos && text.find_first_not_of(kBlanks, end) != std::string::npos) {
    JsonDocument first;
    first.Parse<rapidjson::kParseIterativeFlag>(text.data() + at, end - at);
    stream = !first.HasParseError();
  }
  if (stream) {
    const std::uint64_t size = standardInput ? 0 : SizeOfFile(file);
    const std::string shown = !lines.name.empty() ? lines.name : standardInput ? "-" : FileNameOf(target);
    auto source = std::make_unique<StreamSource>(file, !standardInput, shown, lines.first, size);
    if (utf16.encoding) source->DecodeUtf16(utf16.encoding, utf16.bigEndian);
    source->Prepend(head.substr(bom));
    in.machines = std::move(source);
    return in;
  }
  in.single = true;
  if (!standardInput) {
    std::fclose(file);
    in.reread = true;
    return in;
  }
  // Standard input cannot be read again: the rest follows what was read.
  if (head.size() <= documentLimit) head += ReadUpTo(stdin, documentLimit + 1 - head.size());
  if (head.size() > documentLimit) {
    in.single = false;
    in.error = "larger than " + std::to_string(documentLimit >> 20) + " MiB, mirelprobe's own limit for one document";
    return in;
  }
  in.document = std::move(head);
  return in;
}

std::unique_ptr<MachineSource> ReplayTargets(const std::vector<std::string>& targets, std::vector<Note>* notes,
                                             const LineNames& lines) {
  return std::make_unique<TargetsSource>(targets, notes, lines);
}

}  // namespace mirelprobe

#pragma once
// A note on what would surprise a reader of the verdict, with the stable code the
// --json report carries (the codes and their meaning are listed in the schema).
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mirelprobe {

struct Note {
  std::string code;
  std::string text;
};

// Notes of one code past the first few are counted, not kept: a list of a million
// bad entries gives a few lines and a count, and its text is never made.
class NoteList {
 public:
  static constexpr std::size_t kKeptPerCode = 3;

  // Whether a note of this code would be kept; when not, it is counted.
  bool Keeps(const std::string& code) {
    Group& g = groups_[code];
    if (g.kept < kKeptPerCode) return true;
    ++g.more;
    return false;
  }
  // `text` is called only for a note that is kept.
  template <class Text>
  void Add(const std::string& code, Text&& text) {
    if (!Keeps(code)) return;
    ++groups_[code].kept;
    notes_.push_back({code, text()});
  }

  // The kept notes in order, each code's count after its last kept one:
  // "and 9997 more like the above (keyword-empty)".
  std::vector<Note> Take() {
    std::vector<Note> out;
    std::unordered_map<std::string, std::size_t> left;
    for (const Note& n : notes_) ++left[n.code];
    for (Note& n : notes_) {
      const std::string code = n.code;
      out.push_back(std::move(n));
      if (--left[code] != 0) continue;
      const std::size_t more = groups_[code].more;
      if (more != 0) {
        out.push_back({code, "and " + std::to_string(more) + " more like the above (" + code + ")"});
      }
    }
    notes_.clear();
    groups_.clear();
    return out;
  }

 private:
  struct Group {
    std::size_t kept = 0;
    std::size_t more = 0;
  };
  std::vector<Note> notes_;
  std::unordered_map<std::string, Group> groups_;
};

}  // namespace mirelprobe

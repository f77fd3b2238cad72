#pragma once
// Files of one JSON document per line (streams of machines, expect files,
// tallies): lines read in bounded pieces, and documents written on one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "json_util.h"

namespace mirelprobe {

class LineReader {
 public:
  // file is read from where it stands and never closed here; limit bounds a line.
  LineReader(std::FILE* file, std::size_t limit);

  // Bytes already read from the file, to be read first.
  void Prepend(std::string bytes);
  // The next line without its end (LF or CR LF); false at the end of the file.
  // tooLong: the line passed the limit, and its text is dropped.
  bool Next(std::string& line, bool& tooLong);

  std::uint64_t number() const { return number_; }  // of the line last read, from 1
  std::uint64_t consumed() const { return consumed_; }
  bool failed() const { return failed_; }
  int error() const { return errno_; }

 private:
  std::FILE* file_;
  std::size_t limit_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false, failed_ = false;
  int errno_ = 0;
  std::uint64_t number_ = 0, consumed_ = 0;
};

// Whether a line holds nothing but blanks (spaces, tabs, CR).
bool BlankLine(const std::string& line);

// Parses one document within the readers' nesting bound; on failure error is
// prefix + what is wrong and where.
bool ParseDocument(JsonDocument& doc, const std::string& bytes, const std::string& prefix, std::string& error);

// A JSON text (as the pretty writers give it) on one line, with a line feed.
std::string OneLine(const std::string& json);

}  // namespace mirelprobe

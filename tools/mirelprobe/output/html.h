#pragma once
// --html: one self-contained page for one machine or for a batch. Nothing on it is
// fetched (no src, no href, a policy that forbids loads), every text from a
// snapshot or the DLL is escaped, and it reads printed and in a narrow window.
#include <string>
#include <vector>

#include "batch_groups.h"
#include "explain.h"
#include "list_warnings.h"
#include "report.h"
#include "second_opinion.h"

namespace mirelprobe {

// Text for an HTML element or a quoted attribute: & < > " ' escaped, control
// characters shown as \xNN, bad UTF-8 as U+FFFD.
std::string HtmlEscape(const std::string& utf8);

std::string HtmlMachinePage(const ReportInput& in);

struct HtmlBatchRow {
  std::string file;
  bool ok = false;
  std::string error;  // when !ok
  Verdict verdict;
  std::string rule;      // the first reason for the unsupported flag
  std::string deciding;  // what decided it: keyword and adapter, or ""
  std::string adapterName;  // of the adapter that decided it
  std::string firstName;
  Opinion opinion = Opinion::NotRecorded;
  bool expected = false;  // with --expect: the expect file has it
  std::vector<std::string> differences;
};

struct HtmlBatch {
  std::vector<HtmlBatchRow> rows;  // a small batch's machines
  bool tableOmitted = false;       // a big batch: no row per machine
  std::size_t machines = 0, unreadable = 0, discrete = 0, unsupported = 0;
  const Groups* groups = nullptr;  // with an expect file
  std::string keywordSource;  // "built-in" or the file
  std::size_t keywordCount = 0;
  std::string expectFile;                 // empty: no --expect
  const OpinionTally* tally = nullptr;
  // The keyword report: each keyword's hits over the corpus (null: none made).
  const mirel::KeywordList* keywords = nullptr;
  const std::vector<KeywordUse>* uses = nullptr;
  std::vector<Note> warnings;  // about the list
};

std::string HtmlBatchPage(const HtmlBatch& b);

}  // namespace mirelprobe

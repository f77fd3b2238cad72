/*
 * Turns the argument list into an Options value or one line of error, and builds the help text.
 * One pass sorts the arguments into options and plain arguments, held in a Parse that the steps
 * share; only then are the plain arguments placed and the combinations checked, since options may
 * come in any order. A fault is recorded and the parse goes on, so the order of the steps decides
 * which fault is reported. The test for JSON reads the raw arguments by itself, so its answer does
 * not depend on whether the parse succeeds.
 */
#include "options.h"

#include <cstddef>
#include <iterator>

#include "exit_status.h"

namespace mirelprobe {

namespace {

// Options that take one value; a new one needs only a line here and a field.
struct ValueOption {
  const char* name;
  // A pointer to member lets one loop store into whichever field the matching row names.
  std::string Options::*field;
};

// An empty string in these fields means the option was not given, which is why ReadValue refuses
// an empty value for them.
const ValueOption kValueOptions[] = {
    {"--keywords", &Options::keywordsFile},
    {"--capture", &Options::captureFile},
    {"--expect", &Options::expectFile},
    {"--write-expect", &Options::writeExpectFile},
    {"--html", &Options::htmlFile},
    {"--output", &Options::outputFile},
    {"--tally", &Options::tallyFile},
    {"--lines-from", &Options::linesFrom},
};

struct FlagOption {
  const char* name;
  bool Options::*field;
};

// These can only be switched on: ReadOption refuses any "=", so "--json=" is a fault as much as
// "--json=true".
const FlagOption kFlagOptions[] = {
    {"--help", &Options::help},       {"--version", &Options::version}, {"--json", &Options::json},
    {"--summary", &Options::summary}, {"--force", &Options::force},     {"--keyword-report", &Options::keywordReport},
    {"--full-path", &Options::fullPath},
    {"--machines", &Options::machines},
};

// "-" alone is a value (standard input); "--x" is the next option.
bool LooksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// "8, 16, 7 and 4": the order in which a batch's statuses count.
std::string BatchStatusOrderText() {
  std::string text;
  for (std::size_t i = 0; i < std::size(kBatchStatusOrder); ++i) {
    // The separator goes in front of an item. The test for the first item comes before the test
    // for the last, so a list of one gets no " and ".
    text += (i == 0 ? "" : i + 1 == std::size(kBatchStatusOrder) ? " and " : ", ") + std::to_string(kBatchStatusOrder[i]);
  }
  return text;
}

// Takes decimal digits only, no sign or space, and writes out only on success, so a refused text
// leaves the width as it was. Four characters at most keep the number at 9999 or below, so the sum
// cannot overflow; "0040" gives 40, while "00040" is refused for its length.
bool ParseWidth(const std::string& text, unsigned& out) {
  if (text.empty() || text.size() > 4) return false;
  unsigned n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n != 0 && n < 40) return false;  // narrower than any report's indent and label
  out = n;
  return true;
}

}  // namespace

// Only the exact argument counts, and after "--" it would be a plain argument. A "--json" found
// before that cannot be another option's value, because ReadOption never takes a following
// argument that looks like an option.
bool AsksForJson(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--json") return true;
  }
  return false;
}

namespace {

// The state of one parse: the first fault found is the one reported.
struct Parse {
  ParsedOptions parsed;
  std::vector<std::string> seen;        // options given, each once
  std::vector<std::string> positional;  // arguments that are no option
  // These two flags stand in for seen: --replay and --merge may repeat, so they never go through
  // Once, and Given is false for them even when they were typed.
  bool replay = false;
  bool merge = false;

  Options& o() { return parsed.options; }
  // Later messages are dropped, so a step may carry on after a fault. An empty message would count
  // as no fault at all.
  void Fail(std::string message) {
    if (parsed.error.empty()) parsed.error = std::move(message);
  }
  bool Given(const std::string& name) const {
    for (const auto& s : seen) {
      if (s == name) return true;
    }
    return false;
  }
  // Records a first use and returns true. On a second use it fails and returns false, which tells
  // the caller to leave the stored value alone.
  bool Once(const std::string& name) {
    if (Given(name)) {
      Fail("option " + name + " given twice");
      return false;
    }
    seen.push_back(name);
    return true;
  }
};

// The options that take a value: a FILE, COLUMNS, or --check-sdk's, --replay's and --merge's.
bool TakesValue(const std::string& name) {
  for (const auto& opt : kValueOptions) {
    if (name == opt.name) return true;
  }
  // These four stay out of the table because ReadValue treats them differently: a number, a FILE
  // that may be left out, and two lists that grow.
  return name == "--width" || name == "--check-sdk" || name == "--replay" || name == "--merge";
}

// An option that takes a value, with the one it was given (empty: none).
void ReadValue(Parse& p, const std::string& name, const std::string& value, bool inlineValue) {
  Options& o = p.o();
  for (const auto& opt : kValueOptions) {
    if (name != opt.name) continue;
    // A bare "--html" at the end, "--html=" and "--html" followed by an empty argument all arrive
    // here with an empty value.
    if (value.empty()) return p.Fail("option " + name + " needs a FILE");
    if (p.Once(name)) o.*opt.field = value;
    return;
  }
  if (name == "--width") {
    if (!ParseWidth(value, o.width)) {
      return p.Fail("option --width needs COLUMNS: 0 (no wrapping) or a whole number from 40 to 9999");
    }
    // The flag tells "--width 0" from no --width, since width is 0 in both cases.
    if (p.Once(name)) o.widthGiven = true;
  } else if (name == "--check-sdk") {
    // Its FILE is optional: what follows is taken only when it is no option.
    if (inlineValue && value.empty()) p.Fail("option --check-sdk= needs a FILE");
    if (p.Once(name)) {
      o.checkSdk = true;
      // May be empty here: PlacePositionals can still fill it from a plain argument, and if it
      // stays empty the DLL beside the program is meant.
      o.checkSdkFile = value;
    }
  } else if (name == "--replay") {
    // Its FILEs follow, as its value, plain arguments (after "--" too) or further --replay.
    if (inlineValue && value.empty()) p.Fail("option --replay needs a FILE");
    // Set even when no value came, because plain arguments may supply the files. Whether there are
    // any at all is known only in PlacePositionals.
    p.replay = true;
    if (!value.empty()) o.replayFiles.push_back(value);
  } else if (name == "--merge") {
    // Its TALLYs follow as --replay's FILEs do.
    if (inlineValue && value.empty()) p.Fail("option --merge needs a TALLY");
    p.merge = true;
    // Appended, not assigned, so a repeated --merge adds to the list.
    if (!value.empty()) o.mergeFiles.push_back(value);
  }
}

// One argument that starts with "-" and is not "--"; i moves past a value it takes.
void ReadOption(Parse& p, const std::vector<std::string>& args, std::size_t& i) {
  const std::string& arg = args[i];
  // The only short option. It skips Once, so it may be repeated or stand beside --help.
  if (arg == "-h") {
    p.o().help = true;
    return;
  }
  if (arg.compare(0, 2, "--") != 0) return p.Fail("unknown option '" + arg + "'");
  // Only the first "=" splits: "--html=a=b" has the name "--html" and the value "a=b". Without
  // one, eq is npos and the name is the whole argument.
  const std::size_t eq = arg.find('=');
  const std::string name = arg.substr(0, eq);
  const bool inlineValue = eq != std::string::npos;
  for (const auto& flag : kFlagOptions) {
    if (name != flag.name) continue;
    if (inlineValue) return p.Fail("option " + name + " takes no value");
    if (p.Once(name)) p.o().*flag.field = true;
    return;
  }
  if (!TakesValue(name)) return p.Fail("unknown option '" + name + "'");
  // The next argument is a value only when it does not look like an option.
  std::string value;
  // After "=" the rest is the value whatever it looks like, so "--html=-x" names the file "-x". In
  // "--html -x" the value stays empty and "-x" is read next as an option. A lone "-" is taken as a
  // value either way.
  if (inlineValue) {
    value = arg.substr(eq + 1);
  } else if (i + 1 < args.size() && !LooksLikeOption(args[i + 1])) {
    // Without the increment, ParseOptions would read the value a second time as a plain argument.
    value = args[++i];
  }
  ReadValue(p, name, value, inlineValue);
}

// Plain arguments are snapshots of --replay, or --check-sdk's FILE.
void PlacePositionals(Parse& p) {
  // Runs after the whole pass, because a plain argument may stand before the option it belongs to.
  // The order of the branches is a precedence: with --replay or --merge present the plain
  // arguments go to its list even if --check-sdk was given too, a mix that CheckCombinations then
  // refuses.
  Options& o = p.o();
  if (p.replay && p.merge) {
    p.Fail("--replay and --merge cannot be combined: a merge takes the machines of its tallies");
  } else if (p.merge) {
    o.mergeFiles.insert(o.mergeFiles.end(), p.positional.begin(), p.positional.end());
    if (o.mergeFiles.empty()) p.Fail("option --merge needs a TALLY");
  } else if (p.replay) {
    // Files attached to --replay come first, whatever the order typed: "a --replay b" gives b,
    // then a.
    o.replayFiles.insert(o.replayFiles.end(), p.positional.begin(), p.positional.end());
    if (o.replayFiles.empty()) p.Fail("option --replay needs a FILE");
  } else if (o.checkSdk && o.checkSdkFile.empty() && p.positional.size() == 1) {
    // Reached when the FILE did not directly follow its option, as in "--check-sdk --json x.dll"
    // or "x.dll --check-sdk": x.dll is the one plain argument and becomes the FILE.
    o.checkSdkFile = p.positional.front();
  } else if (o.checkSdk && !p.positional.empty()) {
    // Either a FILE was already attached and any plain argument is one too many, or none was and
    // there are at least two.
    p.Fail("--check-sdk takes at most one FILE");
  } else if (!p.positional.empty()) {
    p.Fail("unexpected argument '" + p.positional.front() + "' (snapshots to replay follow --replay)");
  }
}

// The options about a corpus: replayed or merged, each needs one of them.
void CheckCorpusOptions(Parse& p) {
  Options& o = p.o();
  const bool corpus = p.replay || p.merge;
  for (const char* option : {"--expect", "--write-expect", "--tally"}) {
    if (p.Given(option) && !corpus) p.Fail(std::string(option) + " needs --replay or --merge: it is about a corpus");
  }
  if (p.merge && p.Given("--keywords")) p.Fail("--merge cannot be combined with --keywords: the tallies hold their list");
  if (p.merge && p.Given("--capture")) p.Fail("--capture and --merge cannot be combined: a merge enumerates no adapters");
  // No test for a corpus is needed here: --expect itself requires one, by the loop above.
  if (o.machines && o.expectFile.empty()) p.Fail("--machines needs --expect: it lists the machines of each group");
  if (o.keywordReport) {
    if (!corpus) p.Fail("--keyword-report needs --replay or --merge: it reports on the machines of a corpus");
    if (p.Given("--summary")) p.Fail("--keyword-report cannot be combined with --summary");
  }
  // Everything below concerns --lines-from alone.
  if (o.linesFrom.empty()) return;
  if (!p.replay) p.Fail("--lines-from needs --replay: it names the lines of a stream");
  // The last colon splits, so NAME may hold colons itself: "a:b:12" gives "a:b" and 12.
  const std::size_t colon = o.linesFrom.rfind(':');
  const std::string number = colon == std::string::npos ? std::string() : o.linesFrom.substr(colon + 1);
  unsigned long long first = 0;
  // At most 15 digits keep the number below 10^15, well inside unsigned long long. Once a
  // character is no digit, the flag stays false and the rest adds nothing.
  bool digits = !number.empty() && number.size() <= 15;
  for (char c : number) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) first = first * 10 + static_cast<unsigned>(c - '0');
  }
  if (colon == 0 || colon == std::string::npos || !digits || first == 0) {
    return p.Fail("option --lines-from needs NAME:LINE, LINE the number of the stream's first line (from 1)");
  }
  // Stored only after both halves have passed, so a refused value leaves linesName empty and
  // linesFirst at its default of 1.
  o.linesName = o.linesFrom.substr(0, colon);
  o.linesFirst = first;
}

// Which options go together, and which need another.
void CheckCombinations(Parse& p) {
  const Options& o = p.parsed.options;
  if (o.checkSdk) {
    // The first clash in this list is the one reported, not the first typed. Options left out of
    // it, such as --json, --output and --width, may go with --check-sdk.
    for (const char* other : {"--replay", "--merge", "--keywords", "--capture", "--expect", "--write-expect", "--summary",
                              "--html", "--keyword-report", "--force", "--tally", "--machines", "--lines-from",
                              "--full-path"}) {
      // Given cannot answer for --replay and --merge, which are never entered in seen, so their
      // flags are asked instead.
      if (p.Given(other) || (std::string(other) == "--replay" && p.replay) ||
          (std::string(other) == "--merge" && p.merge)) {
        p.Fail(std::string("--check-sdk cannot be combined with ") + other);
      }
    }
  }
  if (o.fullPath && p.replay) p.Fail("--full-path names the DLL of a live run; a replay loads none");
  // The same clash with --merge is caught in CheckCorpusOptions.
  if (!o.captureFile.empty() && p.replay) {
    p.Fail("--capture and --replay cannot be combined: a replay enumerates no adapters");
  }
  CheckCorpusOptions(p);
  if (o.summary && o.json) p.Fail("--summary and --json cannot be combined");
  if (o.force && o.captureFile.empty() && o.writeExpectFile.empty() && o.htmlFile.empty() && o.outputFile.empty() &&
      o.tallyFile.empty()) {
    p.Fail("--force needs --capture, --write-expect, --tally, --html or --output: there is no file for it to replace");
  }
  for (const std::string* other : {&o.captureFile, &o.writeExpectFile, &o.htmlFile, &o.tallyFile}) {
    // The test for an empty outputFile is needed: without --output, an option that was not given
    // would equal it, as both are empty. The names are compared as they were typed.
    if (!o.outputFile.empty() && *other == o.outputFile) {
      p.Fail("--output names a file another option writes too: " + o.outputFile);
    }
  }
}

// Standard input is for one input only, and never an output.
void CheckStandardInput(Parse& p) {
  const Options& o = p.parsed.options;
  // Options that were not given are empty strings here and pass the test below. The pointers refer
  // into p's options, which must not change while the list is in use.
  std::vector<const std::string*> named = {&o.captureFile, &o.writeExpectFile, &o.expectFile,
                                           &o.htmlFile,    &o.outputFile,      &o.tallyFile};
  // Tallies are input, but --merge does not read standard input, so they fall under the same rule
  // as the outputs.
  for (const std::string& f : o.mergeFiles) named.push_back(&f);
  for (const std::string* file : named) {
    if (*file == "-") p.Fail("only --keywords, --replay and --check-sdk read standard input (-); other options need a FILE");
  }
  std::vector<const char*> fromStdin;
  if (o.keywordsFile == "-") fromStdin.push_back("--keywords");
  // Each "-" counts by itself, so "--replay - -" is refused as well: the first reader would leave
  // nothing for the second.
  for (const std::string& f : o.replayFiles) {
    if (f == "-") fromStdin.push_back("--replay");
  }
  if (o.checkSdkFile == "-") fromStdin.push_back("--check-sdk");
  if (fromStdin.size() > 1) {
    // More than one entry is certain here, so both indexes exist; a third reader is not named.
    p.Fail(std::string("standard input (-) can give one input only, but ") + fromStdin[0] + " and " + fromStdin[1] +
           " both name it");
  }
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  Parse p;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // "--" looks like an option too, so the first one falls through to the next branch. Once the
    // options have ended, this test comes first and a further "--" is a plain argument.
    if (optionsEnded || !LooksLikeOption(args[i])) {
      p.positional.push_back(args[i]);
    } else if (args[i] == "--") {
      optionsEnded = true;
    } else {
      ReadOption(p, args, i);
    }
  }
  // Must run before the checks: it completes replayFiles, mergeFiles and checkSdkFile, which
  // CheckStandardInput reads. In "- --replay" the "-" reaches replayFiles only here.
  PlacePositionals(p);
  CheckCombinations(p);
  CheckStandardInput(p);
  // Help wins over any fault. Since a fault does not stop the pass, "--bogus --help" still finds
  // the second argument and ends without an error.
  if (p.o().help) p.parsed.error.clear();
  return p.parsed;
}

// The exit statuses are joined in from ExitStatusHelp, kBatchStatusOrder and kExitDisagreement, so
// a change to those shows here without an edit. The line breaks are set by hand: a changed text
// must be wrapped again to keep to the 80 columns the header promises.
std::string HelpText(bool liveSupported) {
  std::string text =
      "Usage: mirelprobe [--keywords FILE] [--json | --summary] [--capture FILE]\n"
      "                  [--html FILE] [--output FILE] [--force] [--full-path]\n"
      "       mirelprobe --replay FILE|FOLDER... [--keywords FILE] [--json | --summary]\n"
      "                  [--expect FILE [--machines]] [--write-expect FILE]\n"
      "                  [--keyword-report] [--tally FILE] [--lines-from NAME:LINE]\n"
      "                  [--html FILE] [--output FILE] [--force]\n"
      "       mirelprobe --merge TALLY... [--json | --summary] [--expect FILE\n"
      "                  [--machines]] [--write-expect FILE] [--keyword-report]\n"
      "                  [--tally FILE] [--html FILE] [--output FILE] [--force]\n"
      "       mirelprobe --check-sdk [FILE] [--json]\n"
      "\n"
      "Explains why GetDiscreteGraphicsInfo calls this machine's graphics discrete or\n"
      "unsupported. Without --replay it loads mirelplayer_wrapper.dll from its own\n"
      "folder, prints the DLL's verdict, every adapter DXGI enumerated and the reason\n"
      "for each answer. Options may come in any order.\n"
      "\n"
      "The DLL's two rules: \"discrete\" looks only at the first adapter's name (an\n"
      "AMD, Radeon, NVIDIA or GeForce in it); \"unsupported\" fires on a keyword of\n"
      "the list in any adapter's name, the first or not.\n"
      "\n"
      "Options:\n"
      "  --keywords FILE     a JSON array of strings: passed to UpdateUnsupportVGA\n"
      "                      first and used for the assessment; if the DLL would\n"
      "                      ignore the text, says why and stops\n"
      "  --json              the output as one JSON object; errors too\n"
      "  --summary           the three answers on one line\n"
      "  --capture FILE      also write the enumerated adapters as a snapshot\n"
      "  --html FILE         also write the report (or the batch) as one page that\n"
      "                      fetches nothing: tables to sort, print or read anywhere\n"
      "  --output FILE       write the report (text, --json or --summary) to FILE as\n"
      "                      UTF-8 instead of standard output, not wrapped unless\n"
      "                      --width is given; if it cannot, the text report stays\n"
      "                      on standard output\n"
      "  --force             let --capture, --write-expect, --html or --output\n"
      "                      replace a file, which keeps its mode (never a file this\n"
      "                      run reads or writes otherwise)\n"
      "  --full-path         name the DLL by its whole path; by default a report\n"
      "                      gives its file name only, which carries no user's\n"
      "                      folder names\n"
      "  --replay FILE...    assess the adapters of snapshots or --json reports, no\n"
      "                      DLL needed; a report replays with the keyword list it\n"
      "                      recorded, unless --keywords is given, and beside the\n"
      "                      verdict it recorded. A debug.log replays call by call.\n"
      "                      A FOLDER means its *.json files (not *.expect.json),\n"
      "                      the calls of each debug.log, and those of its\n"
      "                      subfolders, named by their paths within it (a call\n"
      "                      as \"a/debug.log call 2\"); several snapshots give one\n"
      "                      line each. A FILE with one JSON document per line is\n"
      "                      a stream: each line a machine, named by its\n"
      "                      machineName, else FILE:LINE. May be given more than\n"
      "                      once\n"
      "  --expect FILE       the verdicts the machines should give: flips, reasons\n"
      "                      that changed without a flip, new and removed machines,\n"
      "                      each in groups by the reason before and after\n"
      "  --machines          with --expect: name every machine of each group, not\n"
      "                      the first few\n"
      "  --write-expect FILE write the verdicts and their reasons as such a file,\n"
      "                      with the list that gave them\n"
      "  --keyword-report    for each keyword of the list, the machines and adapter\n"
      "                      names it hits, hits inside a word, and whether\n"
      "                      removing it changes a verdict\n"
      "  --tally FILE        also write the batch's mergeable partial result\n"
      "  --merge TALLY...    combine tallies, in any order and grouping, into the\n"
      "                      report one replay over all their machines gives (the\n"
      "                      reduce step to --tally's map step)\n"
      "  --lines-from NAME:LINE\n"
      "                      name a stream's lines NAME:LINE, counting from LINE:\n"
      "                      a part of a bigger stream keeps the whole's names\n"
      "  --check-sdk [FILE]  check a MirelPlayer.dll (default: the one beside this\n"
      "                      program) for the six entries mirelplayer_wrapper.dll\n"
      "                      imports: ok, missing (with the closest exports) or\n"
      "                      another spelling; on Windows also how much of the room\n"
      "                      the wrapper reserves for a QRTUrlSource the SDK touches\n"
      "  --width COLUMNS     wrap text at COLUMNS (0: never); by default at the\n"
      "                      terminal's width, and not at all when the output is no\n"
      "                      terminal\n"
      "  --                  the arguments after it are snapshots, even if they\n"
      "                      start with -\n"
      "  --version           print the version\n"
      "  -h, --help          print this help\n"
      "\n"
      "A FILE of - is standard input for --keywords, --replay and --check-sdk (for\n"
      "one of them at a time); every other FILE must be named.\n"
      "\n"
      "Warnings about the keyword list (duplicates, blanks, capitals, letters other\n"
      "than ASCII, hits inside a word, keywords that hit nothing or decide nothing)\n"
      "go to standard error, or into the document under --json.\n"
      "\n"
      "Exit status:\n" +
      ExitStatusHelp() +
      "When several apply, a batch exits with the first of " + BatchStatusOrderText() +
      " and says\neach (--json lists them all): an unreadable machine never hides a flip.\n"
      "\n"
      "The reasons come from the module's own assessment code, linked into this tool;\n"
      "a live run exits with status " +
      std::to_string(kExitDisagreement) + " if they ever reach another verdict than the DLL.\n";
  // The usage above still lists the live forms on such a build, so this closing line is what
  // limits them.
  if (!liveSupported) {
    text += "\nThis build has no DLL to load: it supports --replay and --check-sdk only.\n";
  }
  return text;
}

}  // namespace mirelprobe

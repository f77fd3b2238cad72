/*
 * Turns the command line into Options, or into one error text. ParseOptions first goes through all
 * arguments with the help of two tables, then joins the plain arguments to the replay files, and
 * last checks which options go together. It does not stop at a fault: the first message is kept
 * and parsing goes on, so that a request for help further along still counts.
 */
#include "options.h"

#include <cstddef>

namespace mirelprobe {

namespace {

// Options that take one value; a new one needs only a line here and a field.
struct ValueOption {
  const char* name;
  // A pointer to member, so that one loop can fill whichever field the matching row names.
  std::string Options::*field;
};

const ValueOption kValueOptions[] = {
    {"--keywords", &Options::keywordsFile},
    {"--capture", &Options::captureFile},
    {"--expect", &Options::expectFile},
    {"--write-expect", &Options::writeExpectFile},
    {"--html", &Options::htmlFile},
};

struct FlagOption {
  const char* name;
  bool Options::*field;
};

const FlagOption kFlagOptions[] = {
    {"--help", &Options::help},       {"--version", &Options::version}, {"--json", &Options::json},
    {"--summary", &Options::summary}, {"--force", &Options::force},
};

// "-" alone is a value (standard input); "--x" is the next option.
bool LooksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  std::vector<std::string> seen;
  std::vector<std::string> positional;
  bool replay = false;
  // Only the first message is kept; later ones are often mere results of the first fault.
  auto fail = [&](std::string message) {
    if (parsed.error.empty()) parsed.error = std::move(message);
  };
  // False for a repeat, in which case the callers leave the first value as it is.
  auto once = [&](const std::string& name) {
    for (const auto& s : seen) {
      if (s == name) {
        fail("option " + name + " given twice");
        return false;
      }
    }
    seen.push_back(name);
    return true;
  };

  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--" even an argument such as -old.json is plain. A lone "-" is plain as well.
    if (optionsEnded || !LooksLikeOption(arg)) {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Does not go through once, so -h may be repeated or stand beside --help.
    if (arg == "-h") {
      o.help = true;
      continue;
    }
    // A single dash is known only for -h, so -json is refused here and not read as --json.
    if (arg.compare(0, 2, "--") != 0) {
      fail("unknown option '" + arg + "'");
      continue;
    }
    // Only the first = divides: --html=a=b.html has the name --html and the value a=b.html.
    // Without one, eq is npos and the name is the whole argument.
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    bool known = false;
    for (const auto& flag : kFlagOptions) {
      if (name != flag.name) continue;
      known = true;
      if (eq != std::string::npos) {
        fail("option " + name + " takes no value");
      } else if (once(name)) {
        o.*flag.field = true;
      }
    }
    // After = any text is taken, even one that starts with a dash. Otherwise the next argument is
    // used up, by way of ++i, unless it looks like an option; then value stays empty and the
    // caller decides what that means.
    auto takeValue = [&](std::string& value) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size() && !LooksLikeOption(args[i + 1])) {
        value = args[++i];
      }
    };
    for (const auto& opt : kValueOptions) {
      if (name != opt.name) continue;
      known = true;
      std::string value;
      // The value is taken before the test for a repeat. In the other order a repeated option
      // would leave its file behind as a plain argument.
      takeValue(value);
      if (value.empty()) {
        fail("option " + name + " needs a FILE");
      } else if (once(name)) {
        o.*opt.field = value;
      }
    }
    if (name == "--replay") {
      // Its first FILE may follow; more come as plain arguments.
      known = true;
      std::string value;
      takeValue(value);
      // A bare --replay is no error yet, because in "--replay --json a.json" the file arrives
      // later as a plain argument. Only --replay= with nothing after it is refused at once.
      if (eq != std::string::npos && value.empty()) fail("option --replay needs a FILE");
      if (once(name)) {
        replay = true;
        if (!value.empty()) o.replayFiles.push_back(value);
      }
    }
    if (!known) fail("unknown option '" + name + "'");
  }

  if (replay) {
    // Plain arguments count wherever they stand, but follow the one taken with --replay: "a.json
    // --replay b.json c.json" replays b, a, c.
    o.replayFiles.insert(o.replayFiles.end(), positional.begin(), positional.end());
    if (o.replayFiles.empty()) fail("option --replay needs a FILE");
  } else if (!positional.empty()) {
    fail("unexpected argument '" + positional.front() + "' (snapshots to replay follow --replay)");
  }
  if (!o.captureFile.empty() && replay) {
    fail("--capture and --replay cannot be combined: a replay enumerates no adapters");
  }
  if ((!o.expectFile.empty() || !o.writeExpectFile.empty()) && !replay) {
    // With both options given, the message names --expect.
    fail(std::string(o.expectFile.empty() ? "--write-expect" : "--expect") + " needs --replay: it compares snapshots");
  }
  if (o.summary && o.json) fail("--summary and --json cannot be combined");
  for (const std::string* file : {&o.captureFile, &o.writeExpectFile, &o.expectFile, &o.htmlFile}) {
    // A lone "-" passes as a value in the loop above, so the options that cannot use it are sorted
    // out here.
    if (*file == "-") fail("only --keywords reads standard input (-); other options need a FILE");
  }
  // Must stay after all the checks: a request for help wins over any fault in the other arguments.
  if (o.help) parsed.error.clear();
  return parsed;
}

std::string HelpText(bool liveSupported) {
  std::string text =
      "Usage: mirelprobe [--keywords FILE] [--json | --summary] [--capture FILE]\n"
      "                  [--html FILE] [--force]\n"
      "       mirelprobe --replay FILE|FOLDER... [--keywords FILE] [--json | --summary]\n"
      "                  [--expect FILE] [--write-expect FILE] [--html FILE] [--force]\n"
      "       mirelprobe --check-sdk [FILE]\n"
      "\n"
      "Explains why GetDiscreteGraphicsInfo calls this machine's graphics discrete or\n"
      "unsupported. Without --replay it loads mirelplayer_wrapper.dll from its own\n"
      "folder, prints the DLL's verdict, every adapter DXGI enumerated and the reason\n"
      "for each answer.\n"
      "\n"
      "Options:\n"
      "  --keywords FILE      a JSON array of strings (- reads standard input): passed to\n"
      "                       UpdateUnsupportVGA first and used for the assessment; if the\n"
      "                       DLL would ignore the text, says why and stops\n"
      "  --json               the report as one JSON object (an array for several\n"
      "                       snapshots); errors too come as a JSON object\n"
      "  --summary            the three answers on one line\n"
      "  --capture FILE       also write the enumerated adapters as a snapshot\n"
      "  --html FILE          also write the report (or the batch) as one page that\n"
      "                       fetches nothing: tables to sort, print or read anywhere\n"
      "  --force              let --capture, --write-expect or --html replace a file\n"
      "                       (never the --keywords file)\n"
      "  --replay FILE...     assess the adapters of snapshots (or --json reports)\n"
      "                       instead, no DLL needed; a FOLDER means its *.json files\n"
      "                       but *.expect.json; several give one line per snapshot\n"
      "  --expect FILE        with --replay: the verdicts the snapshots should give;\n"
      "                       prints every difference\n"
      "  --write-expect FILE  with --replay: write the verdicts as such a file\n"
      "  --                   the arguments after it are snapshots, even if they start with -\n"
      "  --check-sdk [FILE]   check a MirelPlayer.dll (default: the one beside this\n"
      "                       program) for the six entries mirelplayer_wrapper.dll\n"
      "                       imports: ok, missing (with the closest exports) or another\n"
      "                       spelling; on Windows also how much of the room the wrapper\n"
      "                       reserves for a QRTUrlSource the SDK touches\n"
      "  --version            print the version\n"
      "  -h, --help           print this help\n"
      "\n"
      "Exit status: 0 success, 1 internal failure, 2 bad usage, 3 unusable keyword\n"
      "file, 4 unreadable snapshot, 5 missing DLL or export, 6 the DLL's verdict and\n"
      "the assessment disagree, 7 an output file cannot be written (or exists without\n"
      "--force), 8 a verdict differs from the --expect file, 9 the --expect file\n"
      "cannot be read; for --check-sdk 10 an entry missing or spelt otherwise (or the\n"
      "source does not fit), 11 unreadable file, 12 not a 32-bit PE file, 13 a 64-bit PE\n"
      "file, 14 a truncated PE file.\n"
      "\n"
      "The reasons come from the module's own assessment code, linked into this tool;\n"
      "a live run exits with status 6 if they ever reach another verdict than the DLL.\n";
  // The caller says whether a live run is possible, so both kinds of build share one text and
  // differ only in this last line.
  if (!liveSupported) {
    text += "\nThis build has no DLL to load: it supports --replay only.\n";
  }
  return text;
}

}  // namespace mirelprobe

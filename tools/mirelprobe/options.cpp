#include "options.h"

#include <cstddef>

namespace mirelprobe {

namespace {

struct ValueOption {
  const char* name;
  std::string Options::*field;
};

const ValueOption kValueOptions[] = {
    {"--keywords", &Options::keywordsFile},
    {"--capture", &Options::captureFile},
    {"--replay", &Options::replayFile},
};

struct FlagOption {
  const char* name;
  bool Options::*field;
};

const FlagOption kFlagOptions[] = {
    {"--help", &Options::help},
    {"--version", &Options::version},
    {"--json", &Options::json},
};

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  std::vector<std::string> seen;
  auto fail = [&](std::string message) {
    if (parsed.error.empty()) parsed.error = std::move(message);
  };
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

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg.compare(0, 2, "--") != 0 || arg.size() == 2) {
      fail("unexpected argument '" + arg + "'");
      continue;
    }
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
    for (const auto& opt : kValueOptions) {
      if (name != opt.name) continue;
      known = true;
      std::string value;
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) {
        value = args[++i];
      }
      if (value.empty()) {
        fail("option " + name + " needs a FILE");
      } else if (once(name)) {
        o.*opt.field = value;
      }
    }
    if (!known) fail("unknown option '" + name + "'");
  }

  if (!o.captureFile.empty() && !o.replayFile.empty()) {
    fail("--capture and --replay cannot be combined: a replay enumerates no adapters");
  }
  if (o.help) parsed.error.clear();
  return parsed;
}

std::string HelpText(bool liveSupported) {
  std::string text =
      "Usage: mirelprobe [--keywords FILE] [--json] [--capture FILE]\n"
      "       mirelprobe --replay FILE [--keywords FILE] [--json]\n"
      "       mirelprobe --check-sdk [FILE]\n"
      "\n"
      "Explains why GetDiscreteGraphicsInfo calls this machine's graphics discrete or\n"
      "unsupported. Without --replay it loads mirelplayer_wrapper.dll from its own\n"
      "folder, prints the DLL's verdict, every adapter DXGI enumerated and the reason\n"
      "for each answer; the reasons come from the same assessment code the DLL runs,\n"
      "linked into this tool, and a verdict they do not explain is an error.\n"
      "\n"
      "Options:\n"
      "  --keywords FILE  a JSON array of strings: passed to UpdateUnsupportVGA first\n"
      "                   and used for the assessment; if the DLL would ignore the\n"
      "                   text, says why and stops\n"
      "  --json           the report as one JSON object\n"
      "  --capture FILE   also write the enumerated adapters as a snapshot\n"
      "  --replay FILE    assess the adapters of a snapshot instead (no DLL needed)\n"
      "  --check-sdk [FILE]  check a MirelPlayer.dll (default: the one beside this\n"
      "                   program) for the six entries mirelplayer_wrapper.dll imports:\n"
      "                   ok, missing (with the closest exports) or another spelling;\n"
      "                   on Windows also how much of the room the wrapper reserves\n"
      "                   for a QRTUrlSource the SDK touches\n"
      "  --version        print the version\n"
      "  -h, --help       print this help\n"
      "\n"
      "Exit status: 0 success, 1 internal failure, 2 bad usage, 3 unusable keyword\n"
      "file, 4 unreadable snapshot, 5 missing DLL or export, 6 the DLL's verdict and\n"
      "the assessment disagree, 7 the capture file cannot be written; for --check-sdk\n"
      "8 an entry missing or spelt otherwise (or the source does not fit), 9 unreadable\n"
      "file, 10 not a 32-bit PE file, 11 a 64-bit PE file, 12 a truncated PE file.\n";
  if (!liveSupported) {
    text += "\nThis build has no DLL to load: it supports --replay only.\n";
  }
  return text;
}

}  // namespace mirelprobe

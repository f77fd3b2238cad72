/*
 * Tells whether a keyword file would be taken by the module's list code and what in it would
 * surprise its writer. CheckKeywordText lets BuildKeywordList decide, then parses the same text
 * again to word a refusal or to note odd elements. Notes leave the file usable; only a reason goes
 * with a refusal.
 */
#include "keyword_check.h"

#include <rapidjson/error/en.h>

#include "diagnostics/text_convert.h"
#include "gpu/vga_list_json.h"
#include "report.h"

namespace mirelprobe {

namespace {

// Past this many, notes are only counted: 25 findings give 20 notes and a last line "... and 5
// more".
constexpr std::size_t kMaxNotes = 20;

bool HasAsciiCapital(const std::string& s) {
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

// Bad bytes turn into U+FFFD on the way to UTF-16, so the text that comes back differs from the
// one that went in.
bool IsUtf8(const std::string& s) {
  const std::u16string wide = mirel::ConvertUtf8ToWide(s.data(), s.size());
  return mirel::ConvertWideToUtf8(wide) == s;
}

}  // namespace

const char* JsonTypeName(int type) {
  switch (type) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType: return "false";
    case rapidjson::kTrueType: return "true";
    case rapidjson::kObjectType: return "an object";
    case rapidjson::kArrayType: return "an array";
    case rapidjson::kStringType: return "a string";
    case rapidjson::kNumberType: return "a number";
  }
  return "a value";
}

KeywordCheck CheckKeywordText(const std::string& fileBytes) {
  KeywordCheck check;
  const std::size_t nul = fileBytes.find('\0');
  // Without a NUL, nul is npos and substr takes the whole text. Everything below works on this
  // shortened text, as the list code gets a C string.
  const std::string text = fileBytes.substr(0, nul);
  const std::string nulNote =
      nul == std::string::npos ? std::string()
                               : " (the DLL reads the text only up to the NUL byte at offset " + std::to_string(nul) + ")";

  // The verdict is the list code's own; the parse below only adds the details.
  const mirel::VgaListUpdate outcome = mirel::BuildKeywordList(text.c_str(), check.entries);
  std::string scratch = text;  // the parse may work in place
  mirel::JsonDocument doc;
  mirel::ParseUpdateText(&scratch[0], doc);
  switch (outcome) {
    case mirel::VgaListUpdate::kReplaced:
      break;
    case mirel::VgaListUpdate::kParseError:
      check.reason = std::string("not valid JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                     " (at offset " + std::to_string(doc.GetErrorOffset()) + ")" + nulNote;
      return check;
    case mirel::VgaListUpdate::kNotArray:
      check.reason = std::string("root is not an array (it is ") + JsonTypeName(doc.GetType()) + ")" + nulNote;
      return check;
    case mirel::VgaListUpdate::kEmptyArray:
      check.reason = "empty array" + nulNote;
      return check;
    default:
      check.reason = "the list code did not take it" + nulNote;
      return check;
  }

  check.usable = true;
  std::size_t hidden = 0;
  // Every note has to go through here, or the limit and the count of hidden ones no longer hold.
  auto note = [&](std::string line) {
    if (check.notes.size() < kMaxNotes) {
      check.notes.push_back(std::move(line));
    } else {
      ++hidden;
    }
  };
  if (nul != std::string::npos) note("the DLL reads the text only up to the NUL byte at offset " + std::to_string(nul));
  // IsArray guards Size, which RapidJSON allows on arrays only. Elements are counted from 1 in the
  // notes.
  for (rapidjson::SizeType i = 0; doc.IsArray() && i < doc.Size(); ++i) {
    const mirel::JsonValue& v = doc[i];
    const std::string where = "element " + std::to_string(i + 1);
    if (!v.IsString()) {
      note(where + " is " + JsonTypeName(v.GetType()) +
           ", not a string: it becomes an empty keyword, which matches every adapter name");
      continue;
    }
    const std::string full(v.GetString(), v.GetStringLength());
    const std::string kept = full.substr(0, full.find('\0'));
    if (kept.size() != full.size()) {
      note(where + " holds an escaped NUL: only the text before it is kept");
    }
    if (kept.empty()) {
      note(where + " is empty: an empty keyword matches every adapter name");
    } else if (HasAsciiCapital(kept)) {
      note(where + " " + Quote(kept) + " has capital letters: adapter names are lower-cased first, so it never matches");
    }
    if (!IsUtf8(kept)) note(where + " holds bytes that are not UTF-8: each bad piece becomes U+FFFD");
  }
  if (hidden) check.notes.push_back("... and " + std::to_string(hidden) + " more");
  return check;
}

}  // namespace mirelprobe

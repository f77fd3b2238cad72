/*
 * Judges a keyword file the way UpdateUnsupportVGA would take it and puts the answer into words.
 * CheckKeywordText cuts the bytes at the first NUL, lets PastLimits run a parse that stores
 * nothing, and only then has the module's BuildKeywordList make the list. Its outcome goes to
 * Refusal, where an empty string means accepted; for an accepted text ElementNotes collects the
 * surprises. The raw file bytes travel along beside the cut text, because the encoding can only be
 * told from the uncut ones.
 */
#include "keyword_check.h"

#include <rapidjson/error/en.h>

#include "core_interface.h"
#include "json_bounds.h"
#include "list_warnings.h"
#include "reader_limits.h"

namespace mirelprobe {

namespace {

// A round trip decides: a bad piece turns into U+FFFD on the way out and comes back as EF BF BD,
// which differs from the bytes that went in. A genuine U+FFFD in the text comes back unchanged and
// passes.
bool IsUtf8(const std::string& s) {
  const std::u16string wide = mirel::ConvertUtf8ToWide(s.data(), s.size());
  return mirel::ConvertWideToUtf8(wide) == s;
}

// What the first bytes say about an encoding the DLL does not take; empty when nothing.
std::string EncodingProblem(const std::string& b) {
  // Past the end this gives 0x100, which equals no byte and fails each "< 0x80" test, so files
  // shorter than four bytes need no length checks.
  auto at = [&](std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0x100u; };
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    return "the file starts with a UTF-8 byte-order mark (EF BB BF), which UpdateUnsupportVGA does not "
           "skip; save it as UTF-8 without a BOM";
  }
  const char* utf16 = nullptr;
  if (at(0) == 0xFF && at(1) == 0xFE) {
    utf16 = "UTF-16 little-endian (byte-order mark FF FE)";
  } else if (at(0) == 0xFE && at(1) == 0xFF) {
    utf16 = "UTF-16 big-endian (byte-order mark FE FF)";
  } else if (at(0) != 0 && at(0) < 0x80 && at(1) == 0 && at(2) != 0 && at(2) < 0x80 && at(3) == 0) {
    // With no mark the first four bytes must show two ASCII characters: the start [" is 5B 00 22
    // 00 in this order.
    utf16 = "UTF-16 little-endian (a NUL byte after every ASCII character)";
  } else if (at(0) == 0 && at(1) != 0 && at(1) < 0x80 && at(2) == 0 && at(3) != 0 && at(3) < 0x80) {
    // The same start [" is 00 5B 00 22 here. The text cut at its first NUL would be empty, which
    // is why the whole file has to be passed in.
    utf16 = "UTF-16 big-endian (a NUL byte before every ASCII character)";
  }
  if (!utf16) return {};
  return std::string("the file is ") + utf16 + ", but UpdateUnsupportVGA takes UTF-8 text; save it as UTF-8";
}

// A pass that keeps nothing refuses a text past the limits before the list grows with it.
bool PastLimits(const std::string& text, KeywordCheck& check) {
  const JsonBounds bounds{kMostJsonDepth, kMostKeywordValues};
  NoJsonHandler none;
  BoundedJsonHandler<NoJsonHandler> bounded(none, bounds);
  mirel::JsonHeapAllocator stackAllocator;
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, mirel::JsonHeapAllocator> reader(&stackAllocator);
  rapidjson::StringStream in(text.c_str());
  reader.Parse<mirel::kUpdateParseFlags>(in, bounded);
  // A plain syntax error also ends the parse but leaves no excess. It is let through here, so that
  // the list code reports it and Refusal words it.
  if (bounded.Excess() == JsonExcess::kNone) return false;
  check.withinLimits = false;
  check.reason = JsonExcessText(bounded.Excess(), bounds) + " (at " + LineAndColumn(text, reader.GetErrorOffset()) +
                 "), past mirelprobe's own limit for a keyword file (the DLL sets no such limit)";
  return true;
}

// Why the list code would not take the text; empty when it would.
std::string Refusal(mirel::VgaListUpdate outcome, const mirel::KeywordTextDetails& details, const std::string& fileBytes,
                    const std::string& text, const std::string& nulNote) {
  // CheckKeywordText takes an empty return as acceptance, so each outcome other than kReplaced has
  // to give some text.
  switch (outcome) {
    case mirel::VgaListUpdate::kReplaced:
      return {};
    case mirel::VgaListUpdate::kParseError: {
      const std::string encoding = EncodingProblem(fileBytes);
      return (encoding.empty() ? std::string() : encoding + ": ") + "not valid JSON: " +
             rapidjson::GetParseError_En(details.error) + " (at " + LineAndColumn(text, details.error_offset) +
             ", offset " + std::to_string(details.error_offset) + ")" + nulNote;
    }
    case mirel::VgaListUpdate::kNotArray:
      return std::string("root is not an array (it is ") + JsonTypeName(details.root_type) + ")" + nulNote;
    case mirel::VgaListUpdate::kEmptyArray:
      return "empty array" + nulNote;
    default:
      return "the list code did not take it" + nulNote;
  }
}

// What the DLL does with the text that a reader would not expect: a NUL, elements
// that are no string, escaped NULs, bytes that are not UTF-8; then the entries' own.
void ElementNotes(const mirel::KeywordTextDetails& details, std::size_t nul, KeywordCheck& check) {
  NoteList notes;
  if (nul != std::string::npos) {
    notes.Add("keyword-text-nul", [&] { return "the DLL reads the text only up to the NUL byte at offset " + std::to_string(nul); });
  }
  // Marks entries that already have a note here, so that EntryWarnings does not call a number in
  // the array an empty keyword a second time.
  std::vector<bool> explained(check.entries.size(), false);
  for (std::size_t i = 0; i < details.elements.size(); ++i) {
    const mirel::KeywordElement& element = details.elements[i];
    const auto where = [i] { return "element " + std::to_string(i + 1); };
    if (element.type != rapidjson::kStringType) {
      notes.Add("keyword-not-string", [&] {
        return where() + " is " + JsonTypeName(element.type) +
               ", not a string: it becomes an empty keyword, which matches every adapter name";
      });
      if (i < explained.size()) explained[i] = true;
      // The checks for a cut and for UTF-8 concern string content, which this element has none of.
      continue;
    }
    if (element.cut) {
      notes.Add("keyword-escaped-nul", [&] { return where() + " holds an escaped NUL: only the text before it is kept"; });
    }
    if (!IsUtf8(element.kept)) {
      notes.Add("keyword-not-utf8", [&] { return where() + " holds bytes that are not UTF-8: each bad piece becomes U+FFFD"; });
    }
  }
  check.notes = notes.Take();
  // Appended last, so the notes on JSON elements stand before those on the finished entries.
  for (Note& n : EntryWarnings(check.entries, explained)) check.notes.push_back(std::move(n));
}

}  // namespace

KeywordCheck CheckKeywordText(const std::string& fileBytes) {
  KeywordCheck check;
  const std::size_t nul = fileBytes.find('\0');
  // With no NUL, nul is npos and substr takes the whole file.
  const std::string text = fileBytes.substr(0, nul);
  const std::string nulNote =
      nul == std::string::npos ? std::string()
                               : " (the DLL reads the text only up to the NUL byte at offset " + std::to_string(nul) + ")";
  // On this return usable is still false and entries is still empty; reason and withinLimits are
  // already set.
  if (PastLimits(text, check)) return check;
  // The verdict and the entries are the list code's own, and so are the details.
  mirel::KeywordTextDetails details;
  // The cut text holds no NUL, so c_str() hands over all of it and error offsets count from the
  // start of the file.
  const mirel::VgaListUpdate outcome = mirel::BuildKeywordList(text.c_str(), check.entries, &details);
  check.reason = Refusal(outcome, details, fileBytes, text, nulNote);
  if (!check.reason.empty()) return check;
  check.usable = true;
  ElementNotes(details, nul, check);
  return check;
}

}  // namespace mirelprobe

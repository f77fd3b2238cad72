/*
 * Takes the exported names out of a PE image held as a string of file bytes. ReadHeaders checks
 * the signatures, the machine and the table bounds, and fills a Layout with the sections and the
 * export directory's address; ReadNames then goes from that directory to the name table and on to
 * each name. Those addresses count from the loaded image's base, so OffsetOf turns them into file
 * offsets through the sections. The first failed check ends the read with a status and one line of
 * text, without names.
 */
#include "pe_exports.h"

#include <cstddef>
#include <cstdint>

namespace mirelprobe {

namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMagicPe32 = 0x010B;
constexpr std::uint16_t kMagicPe64 = 0x020B;
// More names than any DLL has; a count beyond it is damage, not a table.
constexpr std::uint32_t kMaxNames = 1u << 20;

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  // Compares size with what is left after offset rather than adding the two, as a sum could wrap.
  // The offset test comes first so that the subtraction cannot go below zero.
  bool Has(std::uint64_t offset, std::uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  // Little-endian, and without a bounds check: callers ask Has first. The bytes 4C 01 give 0x014C.
  std::uint32_t U16(std::size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
  std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
  std::size_t Size() const { return bytes_.size(); }
  const char* At(std::size_t at) const { return bytes_.data() + at; }

 private:
  // Through unsigned char, since a signed char of 0xFF would widen to 0xFFFFFFFF and spoil the
  // bits ORed with it.
  std::uint32_t Byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  const std::string& bytes_;
};

struct Section {
  std::uint32_t address, virtual_size, raw_offset, raw_size;
};

PeExports Fail(PeStatus status, std::string problem) {
  PeExports result;
  result.status = status;
  result.problem = std::move(problem);
  return result;
}

// What the headers say: the sections, and the export directory's address (0: none).
struct Layout {
  std::vector<Section> sections;
  std::uint32_t exportRva = 0;
};

// The headers of a 32-bit x86 PE file, or why the bytes are not one (status kOk).
PeExports ReadHeaders(const Reader& r, const std::string& bytes, Layout& layout) {
  if (!r.Has(0, 64) || bytes[0] != 'M' || bytes[1] != 'Z') return Fail(PeStatus::kNotPe, "not a PE file (no MZ header)");
  const std::uint32_t pe = r.U32(0x3C);
  if (!r.Has(pe, 4)) return Fail(PeStatus::kTruncated, "truncated: the PE header lies beyond the end of the file");
  // The length 4 is given because the signature ends in two NULs, which a plain C string would
  // drop.
  if (bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return Fail(PeStatus::kNotPe, "not a PE file (no PE signature)");
  // The 20 bytes of the COFF header and the 2 of the optional header's magic, which is read before
  // the optional header's own size is checked.
  if (!r.Has(pe + 4, 20 + 2)) return Fail(PeStatus::kTruncated, "truncated: the COFF header is cut off");
  const std::uint32_t machine = r.U16(pe + 4);
  const std::uint32_t section_count = r.U16(pe + 6);
  const std::uint32_t optional_size = r.U16(pe + 20);
  const std::size_t optional = pe + 24;
  const std::uint32_t magic = r.U16(optional);
  if (magic == kMagicPe64) return Fail(PeStatus::kPe64, "a 64-bit PE file: MirelPlayer.dll must be 32-bit");
  if (magic != kMagicPe32 || machine != kMachineI386) {
    return Fail(PeStatus::kNotPe, "not a 32-bit x86 PE file (machine " + std::to_string(machine) + ")");
  }
  // 96 bytes is the fixed part of a PE32 optional header; the count at 92 is its last field and
  // the data directories follow it.
  if (optional_size < 96 || !r.Has(optional, optional_size)) {
    return Fail(PeStatus::kTruncated, "truncated: the optional header is cut off");
  }
  const std::uint32_t directory_count = r.U32(optional + 92);
  const std::size_t sections_at = optional + optional_size;
  if (!r.Has(sections_at, std::uint64_t{section_count} * 40)) {
    return Fail(PeStatus::kTruncated, "truncated: the section table is cut off");
  }
  for (std::uint32_t i = 0; i < section_count; ++i) {
    const std::size_t s = sections_at + i * 40u;
    layout.sections.push_back(Section{r.U32(s + 12), r.U32(s + 8), r.U32(s + 20), r.U32(s + 16)});
  }
  // Exports are the first data directory. Both the count and the header's size must cover its 8
  // bytes, or the field would be read from the section table.
  if (directory_count >= 1 && optional_size >= 96 + 8) layout.exportRva = r.U32(optional + 96);
  PeExports ok;
  ok.status = PeStatus::kOk;
  return ok;
}

// The file offset of size bytes at rva, when one section holds them in the file.
bool OffsetOf(const Reader& r, const Layout& layout, std::uint32_t rva, std::uint32_t size, std::size_t* at) {
  for (const Section& s : layout.sections) {
    const std::uint64_t span = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
    if (rva < s.address || rva - s.address >= span) continue;
    const std::uint64_t inside = rva - s.address;
    // A section can be larger in memory than in the file, and its tail has no bytes here. In the
    // sum, inside is 64-bit, so a large size cannot wrap.
    if (inside + size > s.raw_size) return false;
    const std::uint64_t offset = s.raw_offset + inside;
    if (!r.Has(offset, size)) return false;
    *at = static_cast<std::size_t>(offset);
    return true;
  }
  return false;
}

// The names of the export directory, each a NUL-terminated text in the file.
PeExports ReadNames(const Reader& r, const std::string& bytes, const Layout& layout) {
  std::size_t directory = 0;
  if (!OffsetOf(r, layout, layout.exportRva, 40, &directory)) {
    return Fail(PeStatus::kTruncated, "truncated or damaged: the export directory is not in the file");
  }
  const std::uint32_t name_count = r.U32(directory + 24);
  const std::uint32_t names_rva = r.U32(directory + 32);
  if (name_count > kMaxNames) return Fail(PeStatus::kTruncated, "damaged: the export table claims " +
                                                                    std::to_string(name_count) + " names");
  std::size_t names = 0;
  // The limit on name_count keeps the product within 32 bits. With no names the table's address is
  // not looked at.
  if (name_count != 0 && !OffsetOf(r, layout, names_rva, name_count * 4u, &names)) {
    return Fail(PeStatus::kTruncated, "truncated or damaged: the export name table is not in the file");
  }
  PeExports result;
  result.status = PeStatus::kOk;
  for (std::uint32_t i = 0; i < name_count; ++i) {
    std::size_t name = 0;
    // Only the name's first byte is looked up in a section; the search for its NUL is bounded by
    // the end of the file.
    if (!OffsetOf(r, layout, r.U32(names + i * 4u), 1, &name)) {
      return Fail(PeStatus::kTruncated, "truncated or damaged: export name " + std::to_string(i + 1) +
                                            " is not in the file");
    }
    std::size_t end = name;
    while (end < r.Size() && bytes[end] != '\0') ++end;
    if (end == r.Size()) return Fail(PeStatus::kTruncated, "truncated: an export name runs to the end of the file");
    result.names.emplace_back(r.At(name), end - name);
  }
  return result;
}

}  // namespace

PeExports ReadPeExports(const std::string& bytes) {
  const Reader r(bytes);
  Layout layout;
  PeExports headers = ReadHeaders(r, bytes, layout);
  if (headers.status != PeStatus::kOk || layout.exportRva == 0) return headers;  // a failure, or no export directory
  return ReadNames(r, bytes, layout);
}

}  // namespace mirelprobe

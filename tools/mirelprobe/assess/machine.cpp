/*
 * Looks up adapters in one machine's enumeration and puts driver and Windows versions into words.
 * Lookups go by the adapter's own index, not its place in the vector, and give null when there is
 * no match. WindowsText builds on the other Windows helpers and adds the product's name only where
 * WindowsProductName has one.
 */
#include "machine.h"

namespace mirelprobe {

// The pointer leads into m.enumeration.records and lasts only as long as that vector stays
// unchanged.
const AdapterRecord* RecordOf(const Machine& m, std::uint32_t index) {
  for (const AdapterRecord& r : m.enumeration.records) {
    if (r.index == index) return &r;
  }
  return nullptr;
}

const AdapterContext* ContextOf(const Machine& m, std::uint32_t index) {
  for (const AdapterContext& c : m.context) {
    if (c.index == index) return &c;
  }
  return nullptr;
}

// Four 16-bit parts, highest first: 0x001F000000651196 gives "31.0.101.4502". The top part needs
// no mask, as the shift leaves only its 16 bits.
std::string DriverVersionText(std::uint64_t v) {
  return std::to_string(v >> 48) + "." + std::to_string((v >> 32) & 0xFFFF) + "." + std::to_string((v >> 16) & 0xFFFF) +
         "." + std::to_string(v & 0xFFFF);
}

const char* WindowsVersionName(mirel::WindowsVersion version) {
  switch (version) {
    case mirel::WindowsVersion::PreXp: return "PreXp";
    case mirel::WindowsVersion::Xp: return "Xp";
    case mirel::WindowsVersion::Server2003: return "Server2003";
    case mirel::WindowsVersion::Vista: return "Vista";
    case mirel::WindowsVersion::Win7: return "Win7";
    case mirel::WindowsVersion::Win8: return "Win8";
    case mirel::WindowsVersion::Win8_1: return "Win8_1";
    case mirel::WindowsVersion::Win10: return "Win10";
    case mirel::WindowsVersion::Win10Build10586: return "Win10Build10586";
    case mirel::WindowsVersion::UnknownNewer: return "UnknownNewer";
  }
  // Reached only by a value outside the named ones.
  return "?";
}

std::string WindowsNumbers(const WindowsInfo& w) {
  return std::to_string(w.major) + "." + std::to_string(w.minor) + " build " + std::to_string(w.build);
}

const char* WindowsProductName(const WindowsInfo& w) {
  // Windows 11 still reports 10.0; its builds start at 22000.
  constexpr std::int32_t kFirstWindows11Build = 22000;
  return w.major == 10 && w.build >= kFirstWindows11Build ? "Windows 11" : "";
}

std::string WindowsText(const WindowsInfo& w) {
  const std::string cls = WindowsVersionName(mirel::ClassifyWindowsVersion(w.major, w.minor, w.build));
  const std::string product = WindowsProductName(w);
  if (product.empty()) return WindowsNumbers(w) + " (class " + cls + ")";
  // Build 22631, for example, comes here with "Windows 11", while 19045 has taken the short form
  // above.
  return WindowsNumbers(w) + " (" + product + "; the module's class for it is " + cls +
         ", which covers every 10.x build from 10586 on)";
}

}  // namespace mirelprobe

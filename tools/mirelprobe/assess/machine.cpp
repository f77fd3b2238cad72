#include "machine.h"

namespace mirelprobe {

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
  return "?";
}

std::string WindowsText(const WindowsInfo& w) {
  return std::to_string(w.major) + "." + std::to_string(w.minor) + " build " + std::to_string(w.build) + " (class " +
         WindowsVersionName(mirel::ClassifyWindowsVersion(w.major, w.minor, w.build)) + ")";
}

}  // namespace mirelprobe

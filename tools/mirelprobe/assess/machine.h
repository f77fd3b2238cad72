#pragma once
// What one DXGI enumeration saw: the input of the assessment and the content of a snapshot.
#include <cstdint>
#include <string>
#include <vector>

#include "core_interface.h"

namespace mirelprobe {

// index, UTF-16 description, vendor id, device id: the records the module's assessment takes.
using AdapterRecord = mirel::AdapterRecord;

// index and GetDesc's HRESULT (result).
using DescFailure = mirel::DescFailure;

// The Windows version numbers that chose the factory interface.
struct WindowsInfo {
  bool known = false;
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t build = 0;
};

// What the description and CheckInterfaceSupport tell about one adapter beside
// the fields the assessment reads; none of it changes the verdict.
struct AdapterContext {
  std::uint32_t index = 0;
  std::uint64_t dedicatedVideoMemory = 0;
  std::uint64_t dedicatedSystemMemory = 0;
  std::uint64_t sharedSystemMemory = 0;
  std::uint32_t luidLow = 0;
  std::int32_t luidHigh = 0;
  bool hasDriverVersion = false;
  std::uint64_t driverVersion = 0;  // the user-mode driver's, four 16-bit parts
  bool hasDriverResult = false;     // CheckInterfaceSupport failed with driverResult
  std::int32_t driverResult = 0;
};

// One order of IDXGIFactory6::EnumAdapterByGpuPreference: each adapter by its LUID,
// and the enumeration index of the adapter with that LUID when there is one.
struct PreferenceEntry {
  std::uint32_t luidLow = 0;
  std::int32_t luidHigh = 0;
  bool hasIndex = false;
  std::uint32_t index = 0;
};

struct PreferenceOrder {
  std::vector<PreferenceEntry> adapters;
  std::int32_t endResult = 0;  // what ended the walk, normally DXGI_ERROR_NOT_FOUND
};

// The system's own view of which adapter is the fast one, asked beside the probe.
struct GpuPreference {
  enum class State { NotRecorded, NoInterface, Recorded };
  State state = State::NotRecorded;
  std::int32_t queryResult = 0;  // NoInterface: what QueryInterface answered
  PreferenceOrder highPerformance;
  PreferenceOrder minimumPower;
};

struct Machine {
  // The module's own account of the enumeration: records in enumeration order,
  // description failures, the factory's result when it failed, and what
  // EnumAdapters1 ended with. An outcome other than FactoryFailed or Interrupted
  // is a walk that ended.
  mirel::EnumerationReport enumeration;
  bool hasEndResult = false;  // enumeration.endResult is known (older snapshots lack it)

  bool FactoryFailed() const { return enumeration.outcome == mirel::EnumerationOutcome::FactoryFailed; }
  bool Interrupted() const { return enumeration.outcome == mirel::EnumerationOutcome::Interrupted; }
  std::string factoryInterface;  // "IDXGIFactory1" or "IDXGIFactory2", when known

  // Context, when known (older snapshots have none of it).
  WindowsInfo windows;
  std::vector<AdapterContext> context;  // by index, for described adapters
  std::string dllFileVersion;           // "1.0.0.0"
  std::string capturedAt;               // UTC, "2026-12-23T12:00:00Z"
  std::string toolVersion;              // of the mirelprobe that captured it
  GpuPreference preference;             // older snapshots have none
  // Read from a debug.log: no ids (0), no Windows version, no end result.
  bool fromLog = false;
};

constexpr std::int32_t kDxgiErrorNotFound = static_cast<std::int32_t>(0x887A0002u);

inline bool HasSoftwareIds(const AdapterRecord& a) { return mirel::HasSoftwareAdapterIds(a); }

// The described adapter with this index, or null.
const AdapterRecord* RecordOf(const Machine& m, std::uint32_t index);
// The context of the adapter with this index, or null.
const AdapterContext* ContextOf(const Machine& m, std::uint32_t index);

// "31.0.101.4502"
std::string DriverVersionText(std::uint64_t version);

// "Win10Build10586"
const char* WindowsVersionName(mirel::WindowsVersion version);

// "10.0 build 19045": the version's numbers.
std::string WindowsNumbers(const WindowsInfo& w);

// "Windows 11" for a 10.x build from 22000 on, which the module's class
// Win10Build10586 covers and whose name would read like a misdetection; else "".
const char* WindowsProductName(const WindowsInfo& w);

// "10.0 build 19045 (class Win10Build10586)": the version and the module's class
// of it, with the product's name where the class alone would mislead.
std::string WindowsText(const WindowsInfo& w);

}  // namespace mirelprobe

/*
 * Compares two parsed snapshots with plain equality and answers with a single bool, so a caller
 * learns that they differ but not where. SameRead settles the outcome of the read first and then
 * hands over to SameMachine, which passes adapter contexts to SameContext and both preference
 * orders to SameOrder. Lists match by position: the same entries in another order count as
 * different. A field added to the compared types goes unchecked until it is named here.
 */
#pragma once
// Whether two readings of a snapshot hold the same machine, field by field:
// what the two snapshot readers must agree on.
#include "snapshot.h"

namespace mirel_test {

// The has flags don't gate their values: with hasDriverResult false on both sides, a driverResult
// of 0 against 5 still makes the contexts differ.
inline bool SameContext(const mirelprobe::AdapterContext& a, const mirelprobe::AdapterContext& b) {
  return a.index == b.index && a.dedicatedVideoMemory == b.dedicatedVideoMemory &&
         a.dedicatedSystemMemory == b.dedicatedSystemMemory && a.sharedSystemMemory == b.sharedSystemMemory &&
         a.luidLow == b.luidLow && a.luidHigh == b.luidHigh && a.hasDriverVersion == b.hasDriverVersion &&
         a.driverVersion == b.driverVersion && a.hasDriverResult == b.hasDriverResult &&
         a.driverResult == b.driverResult;
}

inline bool SameOrder(const mirelprobe::PreferenceOrder& a, const mirelprobe::PreferenceOrder& b) {
  // Equal sizes must be settled first, since the loop runs to a's size and indexes b with it.
  if (a.endResult != b.endResult || a.adapters.size() != b.adapters.size()) return false;
  for (std::size_t i = 0; i < a.adapters.size(); ++i) {
    const auto &x = a.adapters[i], &y = b.adapters[i];
    if (x.luidLow != y.luidLow || x.luidHigh != y.luidHigh || x.hasIndex != y.hasIndex || x.index != y.index) {
      return false;
    }
  }
  return true;
}

inline bool SameMachine(const mirelprobe::Machine& a, const mirelprobe::Machine& b) {
  const auto &e = a.enumeration, &f = b.enumeration;
  // Covers all three list sizes before the loops below: 3 records against 2 end here instead of
  // reading f.records[2].
  if (e.outcome != f.outcome || e.factoryResult != f.factoryResult || e.requests != f.requests ||
      e.endResult != f.endResult || e.records.size() != f.records.size() ||
      e.descFailures.size() != f.descFailures.size() || a.context.size() != b.context.size()) {
    return false;
  }
  for (std::size_t i = 0; i < e.records.size(); ++i) {
    const auto &x = e.records[i], &y = f.records[i];
    if (x.index != y.index || x.description != y.description || x.vendorId != y.vendorId || x.deviceId != y.deviceId) {
      return false;
    }
  }
  for (std::size_t i = 0; i < e.descFailures.size(); ++i) {
    if (e.descFailures[i].index != f.descFailures[i].index || e.descFailures[i].result != f.descFailures[i].result) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.context.size(); ++i) {
    if (!SameContext(a.context[i], b.context[i])) return false;
  }
  // Both orders are compared whatever the state says.
  const auto &p = a.preference, &q = b.preference;
  return a.hasEndResult == b.hasEndResult && a.factoryInterface == b.factoryInterface &&
         a.windows.known == b.windows.known && a.windows.major == b.windows.major &&
         a.windows.minor == b.windows.minor && a.windows.build == b.windows.build &&
         a.dllFileVersion == b.dllFileVersion && a.capturedAt == b.capturedAt && a.toolVersion == b.toolVersion &&
         a.fromLog == b.fromLog && p.state == q.state && p.queryResult == q.queryResult &&
         SameOrder(p.highPerformance, q.highPerformance) && SameOrder(p.minimumPower, q.minimumPower);
}

// ok, error, the machine, its name, and whether it is a report.
inline bool SameRead(const mirelprobe::SnapshotRead& a, const mirelprobe::SnapshotRead& b) {
  // Two failed reads match only if their error texts and whatever they left in the machine are
  // equal too.
  return a.ok == b.ok && a.error == b.error && a.machineName == b.machineName &&
         a.recorded.report == b.recorded.report && a.recorded.hasVerdict == b.recorded.hasVerdict &&
         a.recorded.hasKeywords == b.recorded.hasKeywords && SameMachine(a.machine, b.machine);
}

}  // namespace mirel_test

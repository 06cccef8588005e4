#pragma once
// The machine's memory status for the greeting, in bytes, 64-bit throughout.
#include <cstdint>
#include <string>

namespace quorvel {

struct TMemoryStatus {
  uint64_t TotalPhys = 0;      // physical memory (MemTotal)
  uint64_t AvailPhys = 0;      // physical memory available (MemAvailable)
  uint64_t AvailPageFile = 0;  // free swap space (SwapFree)
  uint64_t AvailVirtual = 0;   // address space the process has not mapped yet
};

// One "Name:   1234 kB" field of a /proc text (/proc/meminfo,
// /proc/self/status) in bytes; 0 when the field is missing.
uint64_t ProcFieldBytes(const std::string& procText, const std::string& name);

// The user address space a process may use: the architecture's limit, or the
// address-space resource limit when that is smaller.
uint64_t UserAddressSpace();

// Reads /proc/meminfo and /proc/self/status. Amounts that cannot be read are 0.
TMemoryStatus ReadMemoryStatus();

}  // namespace quorvel

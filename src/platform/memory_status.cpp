/*
 * Gathers memory figures from /proc text. ProcFieldBytes pulls one named field and scales kB to
 * bytes, and UserAddressSpace takes the smaller of the architecture's space and RLIMIT_AS.
 * ReadMemoryStatus combines them, counting free address space as that space less the process's
 * VmSize.
 */
#include "platform/memory_status.h"

#include <sys/resource.h>

#include <fstream>
#include <sstream>

namespace quorvel {

namespace {

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lowest common user address space of 64-bit Linux (47 bits on x86-64 with
// four-level page tables); 3 GB on 32-bit systems.
constexpr uint64_t kArchitectureAddressSpace =
    sizeof(void*) == 8 ? (uint64_t{1} << 47) : (uint64_t{3} << 30);

}  // namespace

uint64_t ProcFieldBytes(const std::string& procText, const std::string& name) {
  const std::string key = name + ":";
  size_t at = 0;
  while ((at = procText.find(key, at)) != std::string::npos) {
    // Only a key at the start of a line counts, so a match inside a longer name, such as Free:
    // within SwapFree:, is passed over.
    if (at == 0 || procText[at - 1] == '\n') {
      const size_t start = at + key.size();
      const size_t end = procText.find('\n', start);
      std::istringstream fields(procText.substr(start, end == std::string::npos ? end : end - start));
      uint64_t kilobytes = 0;
      std::string unit;
      if (!(fields >> kilobytes)) return 0;
      fields >> unit;
      // "MemTotal:  16384 kB" gives 16384 * 1024 = 16777216; a number with no unit is taken as
      // bytes.
      return unit == "kB" ? kilobytes * 1024 : kilobytes;
    }
    at += key.size();
  }
  return 0;
}

uint64_t UserAddressSpace() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < kArchitectureAddressSpace) {
    return limit.rlim_cur;
  }
  return kArchitectureAddressSpace;
}

TMemoryStatus ReadMemoryStatus() {
  const std::string meminfo = ReadWholeFile("/proc/meminfo");
  TMemoryStatus status;
  status.TotalPhys = ProcFieldBytes(meminfo, "MemTotal");
  status.AvailPhys = ProcFieldBytes(meminfo, "MemAvailable");
  status.AvailPageFile = ProcFieldBytes(meminfo, "SwapFree");
  const uint64_t used = ProcFieldBytes(ReadWholeFile("/proc/self/status"), "VmSize");
  const uint64_t space = UserAddressSpace();
  // Held at 0 when VmSize already reaches the space, since unsigned subtraction would wrap.
  status.AvailVirtual = used < space ? space - used : 0;
  return status;
}

}  // namespace quorvel

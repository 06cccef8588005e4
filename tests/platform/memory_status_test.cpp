#include "platform/memory_status.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(MemoryStatusTest, ReadsKilobyteFieldsAtLineStarts) {
  const std::string meminfo =
      "MemTotal:       24683548 kB\n"
      "MemFree:        23507324 kB\n"
      "MemAvailable:   24262108 kB\n"
      "HugePages_Total:       3\n"
      "SwapFree:              0 kB\n"
      "DirectMap4kTotal: 5 kB";
  EXPECT_EQ(ProcFieldBytes(meminfo, "MemTotal"), uint64_t{24683548} * 1024);
  EXPECT_EQ(ProcFieldBytes(meminfo, "MemAvailable"), uint64_t{24262108} * 1024);
  EXPECT_EQ(ProcFieldBytes(meminfo, "SwapFree"), 0u);
  EXPECT_EQ(ProcFieldBytes(meminfo, "HugePages_Total"), 3u);      // a count, not kB
  EXPECT_EQ(ProcFieldBytes(meminfo, "Total"), 0u);                // only whole names
  EXPECT_EQ(ProcFieldBytes(meminfo, "DirectMap4kTotal"), 5120u);  // last line without newline
  EXPECT_EQ(ProcFieldBytes(meminfo, "SwapTotal"), 0u);            // missing
}

TEST(MemoryStatusTest, ThisMachineInSixtyFourBits) {
  const TMemoryStatus status = ReadMemoryStatus();
  EXPECT_GT(status.TotalPhys, 0u);
  EXPECT_LE(status.AvailPhys, status.TotalPhys);
  EXPECT_LE(status.AvailVirtual, UserAddressSpace());
  // A 64-bit process has far more than 4 GB of address space left.
  if (sizeof(void*) == 8 && UserAddressSpace() > (uint64_t{1} << 40)) {
    EXPECT_GT(status.AvailVirtual, uint64_t{1} << 32);
  }
}

}  // namespace
}  // namespace quorvel

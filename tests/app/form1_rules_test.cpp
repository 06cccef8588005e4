/*
 * Checks the pure rules behind the first form: how the max-size caption steps through its six
 * values on left and right presses, how memory amounts become greeting lines in grouped megabytes,
 * how the log's size follows from the window's, and some fixed lines of the about panel.
 */
#include "app/core/form1_rules.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(MaxSizeTest, StepsByTheTable) {
  struct Row {
    const char* Caption;
    const char* Left;
    const char* Right;
  };
  // Read as a cycle: a left press steps up, 20 to 50 to 400 and back to 20, and a right press
  // steps down, with 20 wrapping to 400.
  const Row table[] = {{"20", "50", "400"},   {"50", "100", "20"},  {"100", "200", "50"},
                       {"200", "300", "100"}, {"300", "400", "200"}, {"400", "20", "300"}};
  for (const Row& row : table) {
    EXPECT_EQ(NextMaxSize(row.Caption, true, false), row.Left) << row.Caption;
    EXPECT_EQ(NextMaxSize(row.Caption, false, true), row.Right) << row.Caption;
    // With both flags set the left result is expected, so left is checked first.
    EXPECT_EQ(NextMaxSize(row.Caption, true, true), row.Left) << "left wins over right";
    // With neither flag the caption comes back unchanged.
    EXPECT_EQ(NextMaxSize(row.Caption, false, false), row.Caption) << "middle button alone";
  }
}

TEST(GreetingTest, AmountsInMegabytesWithGroupingAndNoDigitForZero) {
  TMemoryStatus status;
  status.TotalPhys = uint64_t{16} << 30;                 // 16,384 MB: past 32 bits
  // 3.5 MB is expected as "4MB", so a half megabyte rounds up.
  status.AvailPhys = (uint64_t{3} << 20) + (1 << 19);    // 3.5 MB rounds away from zero
  // This rounds to zero megabytes, and zero is expected to print with no digit at all: "MB".
  status.AvailPageFile = (uint64_t{1} << 19) - 1;        // just under half a megabyte
  // 2^47 bytes is 134,217,728 MB; less 10 MB this gives the 134,217,718 below.
  status.AvailVirtual = (uint64_t{1} << 47) - (uint64_t{10} << 20);
  EXPECT_EQ(MemoryStatusLines(status), (std::vector<std::string>{
                                           "Hello!",
                                           "*** Memory status of your PC ***",
                                           "RAM\t\t16,384MB",
                                           "available RAM\t4MB",
                                           "available page file\tMB",
                                           "available user byte\t134,217,718MB",
                                       }));
}

TEST(GreetingTest, LogIsTwelveNarrowerAndFiftyTwoLowerThanTheWindow) {
  // 356 - 12 = 344 wide and 289 - 52 = 237 high.
  EXPECT_EQ(LogSizeFor({356, 289}), (TWindowSize{344, 237}));
}

TEST(AboutTest, StartsWithTheTitleAndEndsWithThreeBlankLines) {
  const std::vector<std::string>& lines = AboutLines();
  // More than 28 lines guarantees that indices 0 to 24 and the last three lines exist before they
  // are read.
  ASSERT_GT(lines.size(), 28u);
  EXPECT_EQ(lines[0], "*****About Quorvel*****");
  EXPECT_EQ(lines[8], "  raw_data=diag(CalXRnge(1:(end-1))*double(raw_data);");
  EXPECT_EQ(lines[21], "If large raw fiff file is not converted or file access error ");
  EXPECT_EQ(lines[24], "");
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), (std::vector<std::string>{" ", " ", " "}));
}

}  // namespace
}  // namespace quorvel

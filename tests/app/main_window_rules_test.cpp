#include "app/core/main_window_rules.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(MaxSizeTest, StepsByTheTable) {
  struct Row {
    const char* Caption;
    const char* Left;
    const char* Right;
  };
  const Row table[] = {{"20", "50", "400"},   {"50", "100", "20"},  {"100", "200", "50"},
                       {"200", "300", "100"}, {"300", "400", "200"}, {"400", "20", "300"}};
  const auto next = [](const char* caption, bool left, bool right) {
    return NextMaxSize(TMaxOutputSize::Parse(caption).value(), left, right).Text();
  };
  for (const Row& row : table) {
    EXPECT_EQ(next(row.Caption, true, false), row.Left) << row.Caption;
    EXPECT_EQ(next(row.Caption, false, true), row.Right) << row.Caption;
    EXPECT_EQ(next(row.Caption, true, true), row.Left) << "left wins over right";
    EXPECT_EQ(next(row.Caption, false, false), row.Caption) << "middle button alone";
  }
  EXPECT_EQ(MaxSizeCaptions(), (std::vector<std::string>{"300", "20", "50", "100", "200", "400"}));
}

TEST(GreetingTest, AmountsInMegabytesWithGroupingAndNoDigitForZero) {
  TMemoryStatus status;
  status.TotalPhys = uint64_t{16} << 30;                 // 16,384 MB: past 32 bits
  status.AvailPhys = (uint64_t{3} << 20) + (1 << 19);    // 3.5 MB rounds away from zero
  status.AvailPageFile = (uint64_t{1} << 19) - 1;        // just under half a megabyte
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

TEST(LogSizeTest, AllOfTheClientAreaBelowTheButtons) {
  struct Case {
    TWindowSize Client, Log;
  };
  const Case cases[] = {
      {{356, 289}, {356, 265}},  // the start size
      {{416, 229}, {416, 205}},  // widened and lowered for a small screen
      {{345, 24}, {345, 0}},     // the button row alone
      {{10, 10}, {10, 0}},       // less than the button row: nothing left, never negative
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogSizeFor(c.Client), c.Log) << c.Client.Width << "x" << c.Client.Height;
  }
}

// The MATLAB line must run as printed: one assignment whose parentheses
// balance, scaling each channel's row by its factor and leaving out the
// sampling frequency at the end of the calibration vector.
TEST(AboutTest, TheMatlabLineIsACompleteExpressionOverTheChannelFactors) {
  const std::vector<std::string>& lines = AboutLines();
  ASSERT_GT(lines.size(), 28u);
  const std::string& matlab = lines[8];
  int depth = 0;
  for (const char c : matlab) {
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    ASSERT_GE(depth, 0) << matlab;
  }
  EXPECT_EQ(depth, 0) << matlab;
  EXPECT_TRUE(matlab.starts_with("  raw_data=")) << matlab;
  EXPECT_TRUE(matlab.ends_with(";")) << matlab;
  EXPECT_NE(matlab.find("diag(CalXRnge(1:end-1))*double(raw_data)"), std::string::npos) << matlab;
}

TEST(AboutTest, NamesLinuxAndKeepsTheRestOfThePanel) {
  const std::vector<std::string>& lines = AboutLines();
  ASSERT_GT(lines.size(), 28u);
  EXPECT_EQ(lines[0], "*****About Quorvel*****");
  EXPECT_NE(lines[4].find("Linux"), std::string::npos) << lines[4];
  EXPECT_EQ(lines[4].find("Windows"), std::string::npos) << lines[4];
  EXPECT_EQ(lines[9], "CalXRnge(1:end-1) is calibration X range of each sensor.");
  // Raw data keep the type the file stores; the panel must not say they are
  // always int16.
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  EXPECT_EQ(text.find("saved as int16"), std::string::npos) << text;
  for (const char* type : {"int16", "int32", "single", "double"}) EXPECT_NE(text.find(type), std::string::npos) << type;
  EXPECT_EQ(lines[21], "If large raw fiff file is not converted or file access error ");
  EXPECT_EQ(lines[24], "");
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), (std::vector<std::string>{" ", " ", " "}));
}

}  // namespace
}  // namespace quorvel

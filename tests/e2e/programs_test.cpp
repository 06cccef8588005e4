// The real programs end to end: the sample generator makes a recording, the
// command line converts it, libmatio reads the result; the exit statuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/form1_rules.h"
#include "support/mat_reader.h"
#include "support/temp_dir.h"
#include "support/window_fixtures.h"

namespace quorvel {
namespace {

using namespace test;

int32_t BE32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>((uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
                              b[at + 3]);
}

// The 16-bit samples of every data buffer, read straight from the file.
std::vector<double> FileSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  std::vector<double> samples;
  for (size_t pos = 0; pos + 16 <= b.size();) {
    const auto size = static_cast<size_t>(BE32(b, pos + 8));
    if (BE32(b, pos) == 300) {
      for (size_t i = pos + 16; i + 1 < pos + 16 + size; i += 2) {
        samples.push_back(static_cast<int16_t>((b[i] << 8) | b[i + 1]));
      }
    }
    pos += 16 + size;
  }
  return samples;
}

TEST(CommandLine, ConvertsAGeneratedRecording) {
  TTempDir dir;
  const std::string fif = dir.File("demo.fif");
  ASSERT_EQ(std::system((std::string(FIFFGEN_BINARY) + " --seconds 3 '" + fif + "'").c_str()), 0);
  ASSERT_EQ(std::system((std::string(QUORVEL_BINARY) + " convert '" + fif + "' > /dev/null").c_str()), 0);
  EXPECT_EQ(ListFolder(dir.Path()), "demo.fif demo.mat");

  const std::vector<TMatVar> vars = ReadMatFile(dir.File("demo.mat"));
  const std::vector<TMatVar> cal = VarsNamed(vars, "CalXRnge");
  const std::vector<TMatVar> raw = VarsNamed(vars, "raw_data");
  ASSERT_EQ(cal.size(), 1u);
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(cal[0].Dims, (std::vector<size_t>{1, 368}));
  EXPECT_EQ(cal[0].Values.back(), 1000.0);
  EXPECT_EQ(raw[0].Dims, (std::vector<size_t>{367, 3000}));
  EXPECT_TRUE(raw[0].Values == FileSamples(fif));
}

// The program itself: main hands its arguments to the command line.
TEST(CommandLineTest, TheProgramExitsWithTheCommandsStatus) {
  TTempDir temp;
  WriteSmallRecording(temp.File("run1.fif"));
  const std::string quorvel = QUORVEL_BINARY;
  const auto status = [&](const std::string& args, const std::string& environment = "") {
    const std::string command = environment + " " + quorvel + " " + args + " >" + temp.File("out") + " 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  EXPECT_EQ(status("convert '" + temp.File("run1.fif") + "'"), 0);
  EXPECT_EQ(status("convert '" + temp.File("none.fif") + "'"), 1);
  EXPECT_EQ(status("convert --max-size 7 x.fif"), 2);
  // Without a command and without a display there is nothing to open.
  EXPECT_EQ(status("", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"), 2);
  EXPECT_EQ(status("--version"), 0);
  std::ifstream out(temp.File("out"));
  std::string line;
  std::getline(out, line);
  EXPECT_EQ(line, kForm1Caption);
}

}  // namespace
}  // namespace quorvel

// The real programs end to end: the sample generator makes a recording, the
// command line converts it, libmatio reads the result; the exit statuses.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/main_window_rules.h"
#include "support/mat_reader.h"
#include "support/temp_dir.h"
#include "support/window_fixtures.h"

namespace quorvel {
namespace {

using namespace test;

// Runs a shell command; its exit status and what it wrote on stdout.
struct TShellRun {
  int Status = -1;
  std::string Output;
};
TShellRun Shell(const std::string& command) {
  TShellRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.Output.append(buffer, n);
  const int raw = pclose(pipe);
  run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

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
  EXPECT_EQ(line, kMainWindowCaption);
}

// Copied away from its build folder, the program finds no window module and
// says what is missing and where it looked.
TEST(WindowModule, AProgramWithoutItsModuleSaysWhereItLooked) {
  TTempDir temp;
  std::filesystem::create_directories(temp.File("alone"));
  std::filesystem::copy_file(QUORVEL_BINARY, temp.File("alone/quorvel"));
  std::filesystem::permissions(temp.File("alone/quorvel"), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  const TShellRun run = Shell(Quoted(temp.File("alone/quorvel")) + " 2>&1");
  EXPECT_EQ(run.Status, 2) << run.Output;
#ifdef QUORVEL_HAS_WINDOW
  EXPECT_NE(run.Output.find("quorvel-window.so is missing"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("\n  " + temp.File("alone/quorvel-window.so") + "\n  " + temp.File("")),
            std::string::npos)
      << "beside it, then in its installation: " << run.Output;
#else
  EXPECT_NE(run.Output.find("this build has no window"), std::string::npos) << run.Output;
#endif
  // The commands work without the window.
  EXPECT_EQ(Shell(Quoted(temp.File("alone/quorvel")) + " --version").Status, 0);
}

#ifdef QUORVEL_HAS_WINDOW
// Installed under a prefix of the user's choice, the program finds its window
// module there: the window opens (on the offscreen platform) with the
// installed module loaded, until it is stopped.
TEST(WindowModule, AnInstalledProgramOpensItsWindow) {
  TTempDir temp;
  const std::string prefix = temp.File("prefix");
  const TShellRun install = Shell(std::string(CMAKE_COMMAND_PATH) + " --install " + Quoted(QUORVEL_BUILD_DIR) +
                                  " --prefix " + Quoted(prefix) + " 2>&1");
  ASSERT_EQ(install.Status, 0) << install.Output;
  EXPECT_TRUE(std::filesystem::exists(prefix + "/share/applications/quorvel.desktop")) << install.Output;
  // The desktop entry's icon, where desktops look for it.
  std::ifstream desktop(prefix + "/share/applications/quorvel.desktop");
  const std::string entry((std::istreambuf_iterator<char>(desktop)), std::istreambuf_iterator<char>());
  EXPECT_NE(entry.find("\nIcon=quorvel\n"), std::string::npos) << entry;
  for (const char* size : {"48x48", "128x128"}) {
    EXPECT_TRUE(std::filesystem::exists(prefix + "/share/icons/hicolor/" + size + "/apps/quorvel.png")) << size;
  }
  const std::string program = prefix + "/bin/quorvel";
  ASSERT_TRUE(std::filesystem::exists(program)) << install.Output;
  // Waits (at most 20 seconds) until the running program has mapped the
  // module from the prefix; 0 when it has, 3 when the program ended first.
  std::ofstream(temp.File("run.sh"))
      << "QT_QPA_PLATFORM=offscreen \"$1/bin/quorvel\" >/dev/null 2>&1 & pid=$!\n"
         "for i in $(seq 200); do\n"
         "  if grep -F \"$1/\" /proc/$pid/maps 2>/dev/null | grep -q quorvel-window.so; then\n"
         "    kill $pid; wait $pid; exit 0\n"
         "  fi\n"
         "  kill -0 $pid 2>/dev/null || exit 3\n"
         "  sleep 0.1\n"
         "done\n"
         "kill $pid; exit 4\n";
  const TShellRun run = Shell("sh " + Quoted(temp.File("run.sh")) + " " + Quoted(prefix) + " 2>&1");
  EXPECT_EQ(run.Status, 0) << run.Output;
}
#endif

// fiffgen --help states the defaults; a recording made without options has them.
TEST(Fiffgen, HelpStatesTheDefaultsItUses) {
  const TShellRun help = Shell(std::string(FIFFGEN_BINARY) + " --help 2>/dev/null");
  EXPECT_EQ(help.Status, 0);
  for (const char* stated : {"default 10", "default 60", "default 1000"}) {
    EXPECT_NE(help.Output.find(stated), std::string::npos) << stated << "\n" << help.Output;
  }
  TTempDir dir;
  ASSERT_EQ(Shell(std::string(FIFFGEN_BINARY) + " " + Quoted(dir.File("d.fif"))).Status, 0);
  ASSERT_EQ(Shell(std::string(QUORVEL_BINARY) + " convert " + Quoted(dir.File("d.fif"))).Status, 0);
  const std::vector<TMatVar> vars = ReadMatFile(dir.File("d.mat"));
  const std::vector<TMatVar> cal = VarsNamed(vars, "CalXRnge");
  const std::vector<TMatVar> raw = VarsNamed(vars, "raw_data");
  ASSERT_EQ(cal.size(), 1u);
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(cal[0].Values.back(), 1000.0);                          // Hz
  EXPECT_EQ(raw[0].Dims, (std::vector<size_t>{306 + 60 + 1, 10 * 1000}));  // channels, 10 seconds
}

}  // namespace
}  // namespace quorvel

// Names: how paths are shown in messages, which paths name one file, and the
// claims that keep a run from replacing an input or writing an output twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "support/expect_throw.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TTempDir;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ShownPath, ShowsControlBytesAndBackslashesEscapedAndEverythingElseAsItIs) {
  const std::pair<std::string, std::string> cases[] = {
      {"/data/run 1.fif", "/data/run 1.fif"},
      {"new\nline.fif", "new\\x0aline.fif"},
      {"\x1b[2J\x1b]0;title\x07.fif", "\\x1b[2J\\x1b]0;title\\x07.fif"},
      {"cr\r\ttab", "cr\\x0d\\x09tab"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x1f\x7f", "\\x1f\\x7f"},
      {"back\\slash\\x41", "back\\\\slash\\\\x41"},  // an escape cannot be forged by the name itself
      {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},        // bytes from 128 on stay: UTF-8 names show as they are
      {"", ""},
  };
  for (const auto& [path, shown] : cases) EXPECT_EQ(ShownPath(path), shown);
}

TEST(ShownPath, MessagesOfThePlatformShowTheNameEscaped) {
  TTempDir dir;
  const std::string odd = "new\nline\x1b[31m";
  const std::string shown = dir.Path() + "/new\\x0aline\\x1b[31m";
  WriteText(dir.File(odd + ".fif"), "abc");
  ASSERT_EQ(mkfifo(dir.File(odd + ".pipe").c_str(), 0600), 0);
  const TFileHandle short_file(dir.File(odd + ".fif"));
  TOutputClaims claims;
  claims.Claim(dir.File(odd + ".mat"), dir.File(odd + ".fif"));
  uint8_t bytes[8];
  const struct {
    std::function<void()> Statement;
    std::string Message;
  } cases[] = {
      {[&] { TFileHandle{dir.File(odd)}; }, "cannot open " + shown + ": " + OsReason(ENOENT)},
      {[&] { TFileHandle{dir.File(odd + ".pipe")}; }, "cannot open " + shown + ".pipe: not a regular file"},
      {[&] { short_file.ReadExactly(0, bytes, 4); }, "cannot read " + shown + ".fif: the file ends before byte 4"},
      {[&] { WriteWholeFile(dir.File(odd + "/out.mat"), "x", 1); },
       "cannot create " + shown + "/out.mat: " + OsReason(ENOENT)},
      {[&] { claims.Claim(dir.File(odd + ".mat"), dir.File("other.fif")); },
       "its output " + shown + ".mat is already written from " + shown + ".fif in this run"},
      {[&] { claims.Claim(dir.File(odd + ".fif"), dir.File(odd + ".fif")); },
       "its output " + shown + ".fif would replace the file itself"},
  };
  for (const auto& c : cases) {
    try {
      c.Statement();
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const TError& e) {
      EXPECT_EQ(e.what(), c.Message);
    }
  }
}

// meas/ with the inputs a.fif and b.fif, and link/ a symbolic link to it.
class OutputClaimsTest : public ::testing::Test {
 protected:
  OutputClaimsTest() {
    std::filesystem::create_directory(Meas);
    std::filesystem::create_directory_symlink("meas", FDir.File("link"));
    WriteText(A, "a");
    WriteText(B, "b");
  }

  TTempDir FDir;
  const std::string Meas = FDir.File("meas");
  const std::string A = Meas + "/a.fif";
  const std::string B = Meas + "/b.fif";
};

TEST_F(OutputClaimsTest, AnOutputSpelledTwoWaysIsWrittenFromOneInputOnly) {
  const std::string spellings[] = {
      Meas + "/out.mat",           Meas + "/./out.mat", Meas + "//out.mat",
      Meas + "/../meas/out.mat",   FDir.File("link/out.mat"),
  };
  for (const bool written : {false, true}) {
    for (const std::string& spelling : spellings) {
      SCOPED_TRACE(spelling + (written ? " once the first is written" : ""));
      std::filesystem::remove(Meas + "/out.mat");
      TOutputClaims claims;
      claims.Claim(Meas + "/out.mat", A);
      if (written) WriteText(Meas + "/out.mat", "out");
      EXPECT_THROW_MSG(claims.Claim(spelling, B), TRefusedError,
                       "its output " + spelling + " is already written from " + A + " in this run");
      // The same input again (named twice in a run, or spelled otherwise),
      // even when it was rewritten under its name in the meantime.
      WriteText(Meas + "/new", "a");
      std::filesystem::rename(Meas + "/new", A);
      EXPECT_NO_THROW(claims.Claim(spelling, A));
      EXPECT_NO_THROW(claims.Claim(spelling, FDir.File("link/a.fif")));
    }
  }
}

TEST_F(OutputClaimsTest, AnOutputNeverReplacesAnInput) {
  std::filesystem::create_hard_link(A, Meas + "/hard.mat");
  std::filesystem::create_symlink("a.fif", Meas + "/soft.mat");
  const std::string refused[] = {A, Meas + "/./a.fif", FDir.File("link/a.fif"), Meas + "/hard.mat",
                                 Meas + "/soft.mat"};
  for (const std::string& output : refused) {
    TOutputClaims claims;
    EXPECT_THROW_MSG(claims.Claim(output, A), TRefusedError, "its output " + output + " would replace the file itself");
  }
  TOutputClaims claims;
  EXPECT_NO_THROW(claims.Claim(Meas + "/a.mat", A));
  EXPECT_NO_THROW(claims.Claim(B, A)) << "another input is not the file itself";
}

// A folder deeper than PATH_MAX, entered through a chain of folders: no path
// to it fits in PATH_MAX, so it is made, entered and removed one level at a
// time. While it lives, it is the current folder.
class TDeepFolder {
 public:
  explicit TDeepFolder(const std::string& base) : FPath(base) {
    FHome = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FHome < 0 || chdir(base.c_str()) != 0) throw std::runtime_error("cannot enter " + base);
    while (FPath.size() <= PATH_MAX + 100) {
      if (mkdir(kLevel.c_str(), 0700) != 0 || chdir(kLevel.c_str()) != 0) throw std::runtime_error("cannot go deeper");
      FPath += "/" + kLevel;
      ++FLevels;
    }
  }
  ~TDeepFolder() {
    for (const auto& e : std::filesystem::directory_iterator(".")) unlink(e.path().c_str());
    for (int i = 0; i < FLevels; ++i) {
      if (chdir("..") != 0 || rmdir(kLevel.c_str()) != 0) break;
    }
    if (fchdir(FHome) != 0) std::abort();
    close(FHome);
  }
  TDeepFolder(const TDeepFolder&) = delete;
  TDeepFolder& operator=(const TDeepFolder&) = delete;

  // Its absolute path, longer than PATH_MAX.
  const std::string& Path() const { return FPath; }

 private:
  const std::string kLevel = std::string(200, 'd');
  std::string FPath;
  int FHome = -1;
  int FLevels = 0;
};

TEST(OutputClaims, PathsBeyondPathMaxNeverCompareEqualForWantOfANormalForm) {
  TTempDir dir;
  const TDeepFolder deep(dir.Path());
  ASSERT_GT(deep.Path().size(), size_t{PATH_MAX});
  WriteText("in.fif", "in");
  // Relative names, short, in a folder whose absolute path is too long to
  // make normal.
  EXPECT_FALSE(SameFile("a.mat", "b.mat"));
  EXPECT_TRUE(SameFile("a.mat", "./a.mat"));
  TOutputClaims claims;
  EXPECT_NO_THROW(claims.Claim("in.mat", "in.fif"));
  EXPECT_THROW_MSG(claims.Claim("./in.mat", "other.fif"), TRefusedError, "already written from in.fif");
  EXPECT_THROW_MSG(claims.Claim("./in.fif", "in.fif"), TRefusedError, "would replace the file itself");
  // Absolute paths longer than PATH_MAX: the system cannot even look at them.
  const std::string far = deep.Path() + "/";
  EXPECT_FALSE(SameFile(far + "a.mat", far + "b.mat"));
  EXPECT_TRUE(SameFile(far + "a.mat", far + "./a.mat"));
  EXPECT_NO_THROW(claims.Claim(far + "x.mat", far + "in.fif"));
}

}  // namespace
}  // namespace quorvel

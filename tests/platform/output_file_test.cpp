// Output files: they appear under their names only when complete, whatever
// the length of the name, with ordinary permissions, and replace an earlier
// file of their name in one step. Each case runs with both ways of holding
// the file until its commit: an unnamed file where the file system gives
// one, and the named temporary file used elsewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/error.h"
#include "platform/output_file.h"
#include "support/expect_throw.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::ListFolder;
using test::TTempDir;
using TTemporary = TOutputFile::TTemporary;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Asked of the system directly, not through the code under test.
bool FolderTakesUnnamedFiles(const std::string& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool IsTemporaryName(const std::string& name) {
  return std::regex_match(name, std::regex(R"(\.quorvel-[A-Za-z0-9]{6}\.part)"));
}

class OutputFileTest : public ::testing::TestWithParam<TTemporary> {
 protected:
  // Whether a file being written shows in its folder.
  bool ShowsWhileWritten() const { return GetParam() == TTemporary::Named || !FolderTakesUnnamedFiles(FDir.Path()); }

  TTempDir FDir;
};

TEST_P(OutputFileTest, AppearsUnderItsNameOnlyWhenCommittedWhateverTheNamesLength) {
  // 255 bytes is the longest name the file system takes; the temporary must
  // not make a legal name too long.
  for (const size_t length : {7u, 251u, 255u}) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE("a name of " + std::to_string(length) + (existing ? " bytes replacing a file" : " bytes"));
      const std::string name = std::string(length - 4, 'r') + ".mat";
      const std::string target = FDir.File(name);
      if (existing) WriteText(target, "old");
      TOutputFile out(GetParam());
      out.Create(target);
      out.Write("new ", 4);
      out.Write("content", 7);
      EXPECT_EQ(out.IsUnnamed(), !ShowsWhileWritten());
      const std::string before = ListFolder(FDir.Path());
      if (ShowsWhileWritten()) {
        const std::string temporary = existing ? before.substr(0, before.find(' ')) : before;
        EXPECT_TRUE(IsTemporaryName(temporary)) << before;
      } else {
        EXPECT_EQ(before, existing ? name : "");
      }
      EXPECT_EQ(ReadFile(target), existing ? "old" : "") << "the target changed before Commit";
      out.Commit();
      EXPECT_EQ(ReadFile(target), "new content");
      EXPECT_EQ(ListFolder(FDir.Path()), name);
      std::filesystem::remove(target);
    }
  }
}

TEST_P(OutputFileTest, ReplacesAnExistingFileInOneStep) {
  const std::string target = FDir.File("out.mat");
  WriteText(target, "old");
  const int old = open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(old, 0);
  TOutputFile out(GetParam());
  out.Create(target);
  out.Write("new", 3);
  out.Commit();
  // A new file took the name: the old one is unchanged under its descriptor,
  // not overwritten in place (a reader of it never sees a mix).
  char held[4] = {};
  EXPECT_EQ(pread(old, held, 3, 0), 3);
  close(old);
  EXPECT_STREQ(held, "old");
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(ListFolder(FDir.Path()), "out.mat");
}

TEST_P(OutputFileTest, GetsThePermissionsOfAnOrdinaryNewFile) {
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
    const mode_t saved = umask(mask);
    const std::string target = FDir.File("out" + std::to_string(mask) + ".mat");
    TOutputFile out(GetParam());
    out.Create(target);
    out.Write("x", 1);
    out.Commit();
    umask(saved);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "umask " << mask;
  }
}

TEST_P(OutputFileTest, AbortAndDestructionLeaveNothing) {
  {
    TOutputFile out(GetParam());
    out.Create(FDir.File("a.mat"));
    out.Write("x", 1);
    EXPECT_EQ(ListFolder(FDir.Path()) != "", ShowsWhileWritten());
    out.Abort();
    EXPECT_EQ(ListFolder(FDir.Path()), "");
    out.Create(FDir.File("b.mat"));
    out.Write("y", 1);
  }
  EXPECT_EQ(ListFolder(FDir.Path()), "");
}

TEST_P(OutputFileTest, ErrorsNameTheTargetAndLeaveNothing) {
  const std::string missing_folder = FDir.File("no-folder/out.mat");
  const std::string folder = FDir.File("taken");
  std::filesystem::create_directory(folder);
  {
    TOutputFile out(GetParam());
    EXPECT_THROW_MSG(out.Create(missing_folder), TIoError, "cannot create " + missing_folder + ": " + OsReason(ENOENT));
    EXPECT_THROW_MSG(out.Write("x", 1), TIoError, "cannot write " + missing_folder);
  }
  {
    // The name is a folder: found when the file is put in place.
    TOutputFile out(GetParam());
    out.Create(folder);
    out.Write("x", 1);
    EXPECT_THROW_MSG(out.Commit(), TIoError, "cannot create " + folder + ": " + OsReason(EISDIR));
  }
  EXPECT_EQ(ListFolder(FDir.Path()), "taken");
  EXPECT_EQ(ListFolder(folder), "");
}

TEST_P(OutputFileTest, ScopeDropsTheFileUnlessCommitted) {
  TOutputFile out(GetParam());
  {
    TOutputScope scope(out, FDir.File("dropped"));
    out.Write("x", 1);
  }
  {
    TOutputScope scope(out, FDir.File("kept"));
    out.Write("y", 1);
    scope.Commit();
  }
  EXPECT_EQ(ListFolder(FDir.Path()), "kept");
}

INSTANTIATE_TEST_SUITE_P(BothTemporaries, OutputFileTest, ::testing::Values(TTemporary::Unnamed, TTemporary::Named),
                         [](const auto& info) { return info.param == TTemporary::Unnamed ? "Unnamed" : "Named"; });

TEST(OutputFile, IsUnnamedWhereTheFileSystemAllows) {
  TTempDir dir;
  TOutputFile out;
  out.Create(dir.File("out.mat"));
  EXPECT_EQ(out.IsUnnamed(), FolderTakesUnnamedFiles(dir.Path()));
  // A bare name is written in the current folder.
  const std::string here = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  WriteWholeFile("bare.mat", "b", 1);
  std::filesystem::current_path(here);
  EXPECT_EQ(ReadFile(dir.File("bare.mat")), "b");
}

}  // namespace
}  // namespace quorvel

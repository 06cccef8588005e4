// Outputs that stand or fall together: the numbered parts of one conversion
// stay only when all of them are written, whether the run fails on a later
// part or is stopped by a signal; and a process killed outright leaves no
// hidden file where the file system gives unnamed ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/output_file.h"
#include "platform/output_group.h"
#include "support/expect_throw.h"
#include "support/failing_output.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::ListFolder;
using test::TFailingOutput;
using test::TTempDir;
using TFault = TFailingOutput::TFault;
using TTemporary = TOutputFile::TTemporary;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void Commit(TOutputSink& sink, const std::string& path) {
  TOutputScope scope(sink, path);
  sink.Write("new", 3);
  scope.Commit();
}

// How a conversion split into numbered parts uses a group: the parts stand
// or fall together, and its error names the parts it removed.
std::vector<std::string> WriteParts(TOutputSink& sink, const std::vector<std::string>& paths) {
  TOutputGroup group;
  try {
    for (const std::string& path : paths) Commit(sink, path);
  } catch (const TIoError& e) {
    group.Discard();
    throw TIoError(e.what() + group.RemovedNote());
  }
  group.Keep();
  return group.Files();
}

TEST(OutputGroup, PartsStandOrFallTogetherAndTheErrorNamesThoseRemoved) {
  struct {
    const char* Name;
    int Parts;
    TFault Fault;
    int FailingFile;      // 0: none fails
    const char* Action;   // what the error says failed
    const char* Note;     // what it says of the parts removed
  } cases[] = {
      {"all written", 3, TFault::Write, 0, "", ""},
      {"the first fails", 3, TFault::Write, 1, "write", ""},
      {"the disk fills on the second", 2, TFault::Write, 2, "write", " (run_01.mat, written before, is removed)"},
      {"the third cannot be put in place", 3, TFault::Rename, 3, "create",
       " (run_01.mat and run_02.mat, written before, are removed)"},
      {"the fourth cannot be closed", 4, TFault::Close, 4, "close",
       " (run_01.mat, run_02.mat and run_03.mat, written before, are removed)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    // Only the files the group wrote go: an earlier run's last part, which
    // a failed run does not reach or does not replace, stays as it was.
    const std::string earlier = "run_0" + std::to_string(c.Parts) + ".mat";
    WriteText(dir.File(earlier), "old");
    std::vector<std::string> paths;
    std::string names;
    for (int i = 1; i <= c.Parts; ++i) {
      paths.push_back(dir.File("run_0" + std::to_string(i) + ".mat"));
      names += (i > 1 ? " run_0" : "run_0") + std::to_string(i) + ".mat";
    }
    TFailingOutput sink(c.Fault, c.FailingFile == 0 ? c.Parts + 1 : c.FailingFile);
    if (c.FailingFile == 0) {
      EXPECT_EQ(WriteParts(sink, paths), paths);
      EXPECT_EQ(ListFolder(dir.Path()), names);
      EXPECT_EQ(ReadFile(dir.File(earlier)), "new");
      continue;
    }
    try {
      WriteParts(sink, paths);
      ADD_FAILURE() << "no error";
    } catch (const TIoError& e) {
      EXPECT_EQ(e.what(), std::string("cannot ") + c.Action + " " + paths[c.FailingFile - 1] + ": " + OsReason(EIO) +
                              c.Note);
    }
    EXPECT_EQ(ListFolder(dir.Path()), earlier);
    EXPECT_EQ(ReadFile(dir.File(earlier)), "old");
  }
}

TEST(OutputGroup, OnlyFilesCommittedByItsThreadWhileOpenBelongToIt) {
  TTempDir dir;
  TOutputFile out;
  Commit(out, dir.File("before.mat"));
  {
    TOutputGroup outer;
    Commit(out, dir.File("outer.mat"));
    {
      TOutputGroup kept;
      Commit(out, dir.File("kept.mat"));
      kept.Keep();  // handed to the outer group, still provisional there
    }
    {
      TOutputGroup dropped;
      Commit(out, dir.File("dropped.mat"));
      std::thread([&] {
        TOutputFile other;
        Commit(other, dir.File("other-thread.mat"));
      }).join();
    }
    EXPECT_EQ(ListFolder(dir.Path()), "before.mat kept.mat other-thread.mat outer.mat");
    EXPECT_EQ(outer.Files(), (std::vector<std::string>{dir.File("outer.mat"), dir.File("kept.mat")}));
    outer.Discard();
    EXPECT_FALSE(outer.IsOpen());
    EXPECT_EQ(outer.Removed(), outer.Files());
    Commit(out, dir.File("after.mat"));  // the group has ended
  }
  EXPECT_EQ(ListFolder(dir.Path()), "after.mat before.mat other-thread.mat");
}

// Asked of the system directly, not through the code under test.
bool FolderTakesUnnamedFiles(const std::string& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A child process opens a group, commits run_01.mat, starts run_02.mat (an
// earlier run's run_02.mat lies there) and is stopped by the signal.
void StopInTheSecondPart(const TTempDir& dir, TTemporary temporary, int signal) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RemoveOutputsOnSignals();
    TOutputGroup group;
    TOutputFile file(temporary);
    Commit(file, dir.File("run_01.mat"));
    file.Create(dir.File("run_02.mat"));
    file.Write(std::string(200000, 'x').data(), 200000);
    if (write(ready[1], "r", 1) != 1) _exit(3);
    for (;;) pause();
  }
  close(ready[1]);
  char r = 0;
  ASSERT_EQ(read(ready[0], &r, 1), 1) << "the child did not reach the second part";
  close(ready[0]);
  ASSERT_EQ(kill(child, signal), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended without its signal";
  EXPECT_EQ(WTERMSIG(status), signal);
}

TEST(OutputGroup, AStoppingSignalRemovesThePartsWrittenAndTheOneBeingWritten) {
  for (const TTemporary temporary : {TTemporary::Unnamed, TTemporary::Named}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (temporary == TTemporary::Named ? ", named" : ", unnamed"));
      TTempDir dir;
      WriteText(dir.File("run_02.mat"), "old");
      StopInTheSecondPart(dir, temporary, signal);
      EXPECT_EQ(ListFolder(dir.Path()), "run_02.mat");
      EXPECT_EQ(ReadFile(dir.File("run_02.mat")), "old");
    }
  }
}

TEST(OutputGroup, AKilledProcessLeavesNoHiddenFileWhereTheFileSystemGivesUnnamedOnes) {
  // Nothing can run on SIGKILL: the part committed stays. The one being
  // written leaves nothing when it is an unnamed file, and its hidden
  // temporary otherwise.
  for (const TTemporary temporary : {TTemporary::Unnamed, TTemporary::Named}) {
    TTempDir dir;
    const bool unnamed = temporary == TTemporary::Unnamed && FolderTakesUnnamedFiles(dir.Path());
    SCOPED_TRACE(unnamed ? "an unnamed file" : "a named temporary file");
    WriteText(dir.File("run_02.mat"), "old");
    StopInTheSecondPart(dir, temporary, SIGKILL);
    const std::string left = ListFolder(dir.Path());
    if (unnamed) {
      EXPECT_EQ(left, "run_01.mat run_02.mat");
    } else {
      EXPECT_TRUE(std::regex_match(left, std::regex(R"(\.quorvel-[A-Za-z0-9]{6}\.part run_01\.mat run_02\.mat)")))
          << left;
    }
    EXPECT_EQ(ReadFile(dir.File("run_02.mat")), "old");
  }
}

}  // namespace
}  // namespace quorvel

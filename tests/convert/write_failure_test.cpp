// A conversion that fails while writing leaves no partial file: the files
// finished before the failure stay, the one being written is gone.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "convert/conversion.h"
#include "platform/error.h"
#include "raw_fixture.h"
#include "support/expect_throw.h"
#include "support/failing_output.h"
#include "support/observed_output.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace test;
using TFault = TFailingOutput::TFault;

// Two portions when split at 1 byte: a buffer of 4 bytes, then one of 80,000.
void WriteTwoPortions(const std::string& path) {
  TFiffBuilder b;
  AddChannels(b, 2, 1000.0f);
  AddBuffers(b, 2, {1, 20000});
  b.WriteTo(path);
}

// A failed file leaves nothing of itself; the parts of a split conversion
// stand or fall together, so parts finished before the failure are removed
// too, and the error names them.
TEST(WriteFailure, EachFaultLeavesNothingOfTheConversionAndNamesWhatIsRemoved) {
  struct {
    const char* Name;
    TFault Fault;
    int FailingFile;
    int64_t FailingWrite;
    int64_t MaxBytes;
    const char* Failing;   // the file the error names
    const char* Action;    // what the error says failed
    const char* Removed;   // what the error says of the parts written before
  } cases[] = {
      {"first write", TFault::Write, 1, 1, 300000000, "run1.mat", "write", ""},
      {"a write of the raw data", TFault::Write, 1, 8, 300000000, "run1.mat", "write", ""},
      {"close", TFault::Close, 1, 0, 300000000, "run1.mat", "close", ""},
      {"rename", TFault::Rename, 1, 0, 300000000, "run1.mat", "create", ""},
      {"write of the second file", TFault::Write, 2, 3, 1, "run1_02.mat", "write",
       " (run1_01.mat, written before, is removed)"},
      {"rename of the second file", TFault::Rename, 2, 0, 1, "run1_02.mat", "create",
       " (run1_01.mat, written before, is removed)"},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    WriteTwoPortions(dir.File("run1.fif"));
    TFiff fiff;
    ASSERT_NO_THROW(fiff.LoadFile(dir.File("run1.fif")));
    TMatWriter writer(std::make_unique<TFailingOutput>(c.Fault, c.FailingFile, c.FailingWrite));
    TProgressRecorder progress;
    EXPECT_THROW_WHOLE(RunConversion(fiff, c.MaxBytes, writer, progress), TIoError,
                       std::string("cannot ") + c.Action + " " + dir.File(c.Failing) + ": " + OsReason(EIO) + c.Removed)
        << c.Name;
    EXPECT_EQ(ListFolder(dir.Path()), "run1.fif") << c.Name;
    EXPECT_FALSE(progress.Showing) << c.Name;
  }
}

// Limits the size of files this process writes, so that a write beyond it
// fails with EFBIG as on a full disk; restores the limit when it ends.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit lim = FOld;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }

 private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

// The real file system refusing a write, as a full disk does.
TEST(WriteFailure, FullDiskIsReportedWithTheSystemsReason) {
  TTempDir dir;
  WriteTwoPortions(dir.File("run1.fif"));
  TProgressRecorder progress;
  TFileSizeLimit limit(40000);
  EXPECT_THROW_MSG(ConvertWithMax(dir.File("run1.fif"), 300000000, progress), TIoError,
                   "cannot write " + dir.File("run1.mat") + ": " + OsReason(EFBIG));
  EXPECT_EQ(ListFolder(dir.Path()), "run1.fif");
}

TEST(WriteFailure, FolderThatCannotBeWrittenIntoIsNamed) {
  TTempDir dir;
  const std::string folder = dir.File("meas");
  std::filesystem::create_directory(folder);
  TFiffBuilder b;
  AddChannels(b, 1, 10.0f);
  AddBuffers(b, 1, {3});
  b.WriteTo(folder + "/run1.fif");
  TFiff fiff;
  ASSERT_NO_THROW(fiff.LoadFile(folder + "/run1.fif"));  // held in memory from here on
  std::filesystem::remove_all(folder);
  TMatWriter writer;
  TProgressRecorder progress;
  EXPECT_THROW_MSG(RunConversion(fiff, 300000000, writer, progress), TIoError,
                   "cannot create " + folder + "/run1.mat: " + OsReason(ENOENT));
  EXPECT_EQ(ListFolder(dir.Path()), "");
}

TEST(WriteFailure, AKilledConversionLeavesNoTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM}) {
    TTempDir dir;
    WriteTwoPortions(dir.File("run1.fif"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RemoveOutputsOnSignals();
      TFiff fiff;
      fiff.LoadFile(dir.File("run1.fif"));
      // The second write stops the process by a signal, as a user's Ctrl+C
      // or a kill would in the middle of a conversion.
      int writes = 0;
      TMatWriter writer(std::make_unique<TObservedOutput>(nullptr, [&writes, signal](size_t) {
        if (++writes == 2) raise(signal);
      }));
      TProgressRecorder progress;
      RunConversion(fiff, 300000000, writer, progress);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the process ended without its signal";
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(ListFolder(dir.Path()), "run1.fif");
  }
}

}  // namespace
}  // namespace quorvel

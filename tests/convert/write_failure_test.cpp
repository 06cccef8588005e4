#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "convert/conversion.h"
#include "platform/error.h"
#include "raw_fixture.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace test;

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

TEST(WriteFailure, LeavesNoPartialFileAndKeepsFinishedOnes) {
  struct {
    int64_t MaxBytes;
    const char* Failing;
    const char* Left;
  } cases[] = {
      {300000000, "run1.mat", "run1.fif"},
      {1, "run1_02.mat", "run1.fif run1_01.mat"},  // the first portion is one small buffer
  };
  for (const auto& c : cases) {
    TTempDir dir;
    TFiffBuilder b;
    AddChannels(b, 2, 1000.0f);
    AddBuffers(b, 2, {1, 20000});  // 4 bytes, then 80,000 bytes
    b.WriteTo(dir.File("run1.fif"));
    TScriptedWindow window;
    try {
      TFileSizeLimit limit(40000);
      ConvertWithMax(dir.File("run1.fif"), c.MaxBytes, window);
      ADD_FAILURE() << c.Failing << " was written whole";
    } catch (const TIoError& e) {
      EXPECT_NE(std::string(e.what()).find("cannot write " + dir.File(c.Failing) + ": "), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(OsReason(EFBIG)), std::string::npos) << e.what();
    }
    EXPECT_EQ(ListFolder(dir.Path()), c.Left);
  }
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
  ASSERT_TRUE(fiff.LoadFile(folder + "/run1.fif"));  // held in memory from here on
  std::filesystem::remove_all(folder);
  TForm2 form2;
  TScriptedWindow window;
  try {
    TConversion(fiff, form2, window, 300000000).Run();
    FAIL() << "converted into a missing folder";
  } catch (const TIoError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot create " + folder + "/run1.mat: " + OsReason(ENOENT)),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ListFolder(dir.Path()), "");
}

}  // namespace
}  // namespace quorvel

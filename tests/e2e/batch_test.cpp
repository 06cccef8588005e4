// Batches of the real program: an archive that is only read converted into a
// scratch folder, output folders refused before anything is read, the parts
// of an earlier run in the output folder, and several processes converting
// side by side into one folder. Recordings come from fiffgen; every MAT-file
// is read back with libmatio.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/mat_reader.h"
#include "support/temp_dir.h"

extern char** environ;

namespace quorvel {
namespace {

using namespace test;

namespace fs = std::filesystem;

// Bytes of the header text: the creation time and the run identifier.
constexpr size_t kHeaderTextBytes = 116;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program started with its standard output and error going into files.
struct TStarted {
  pid_t Pid = -1;
  std::string OutFile;
  std::string ErrFile;
};

TStarted Start(const std::vector<std::string>& args, const std::string& logs, const std::string& name) {
  TStarted started{-1, logs + "/" + name + ".out", logs + "/" + name + ".err"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, started.OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, started.ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  if (posix_spawnp(&started.Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) started.Pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

struct TFinished {
  int Status = -1;  // -1: not started, or ended by a signal
  std::string Out;
  std::string Err;
};

TFinished Wait(const TStarted& started) {
  TFinished finished;
  int raw = 0;
  if (started.Pid > 0 && waitpid(started.Pid, &raw, 0) == started.Pid && WIFEXITED(raw)) {
    finished.Status = WEXITSTATUS(raw);
  }
  finished.Out = FileText(started.OutFile);
  finished.Err = FileText(started.ErrFile);
  return finished;
}

TFinished RunProgram(const std::vector<std::string>& args, const std::string& logs) {
  return Wait(Start(args, logs, "run"));
}

// The words before a command that run it as an ordinary user: for root, no
// permission bit stops a write.
std::vector<std::string> AsOrdinaryUser(std::vector<std::string> command) {
  if (geteuid() == 0) {
    command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  return command;
}

// 306 MEG, 4 EEG and one stimulus channel at 1000 Hz.
void MakeRecording(const std::string& path, int seconds, const std::string& logs) {
  const TFinished made = RunProgram({FIFFGEN_BINARY, "--seconds", std::to_string(seconds), "--eeg", "4", path}, logs);
  ASSERT_EQ(made.Status, 0) << made.Err;
}

constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kEnterable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

size_t SamplesOf(const std::string& matFile) {
  const std::vector<TMatVar> raw = VarsNamed(ReadMatFile(matFile), "raw_data");
  return raw.size() == 1 && raw[0].Dims.size() == 2 ? raw[0].Dims[1] : 0;
}

// The folder's files are those of reference, each loads whole with libmatio,
// and each holds the same bytes as its reference after the header text (the
// time and the run identifier), apart from the run its manifest names.
void ExpectSameOutputs(const std::string& folder, const std::string& reference) {
  ASSERT_EQ(ListFolder(folder), ListFolder(reference));
  for (const auto& entry : fs::directory_iterator(reference)) {
    const std::string name = entry.path().filename();
    EXPECT_FALSE(VarsNamed(ReadMatFile(folder + "/" + name), "raw_data").empty()) << name;
    EXPECT_TRUE(test::SameApartFromTheRun(folder + "/" + name, entry.path())) << folder << "/" << name;
  }
}

TEST(OutputFolderProgram, AnArchiveThatIsOnlyReadIsConvertedIntoAScratchFolder) {
  TTempDir temp;
  const std::string archive = temp.File("archive"), scratch = temp.File("scratch"), logs = temp.File("logs");
  for (const std::string& folder : {archive, scratch, logs}) fs::create_directory(folder);
  MakeRecording(archive + "/run1.fif", 2, logs);
  MakeRecording(archive + "/run2.fif", 3, logs);
  // The archive is only read, by anyone; the scratch folder is anyone's.
  fs::permissions(temp.Path(), kReadable | kEnterable | fs::perms::owner_write);
  for (const char* name : {"/run1.fif", "/run2.fif"}) fs::permissions(archive + name, kReadable);
  fs::permissions(archive, kReadable | kEnterable);
  fs::permissions(scratch, fs::perms::all);

  const TFinished run = RunProgram(
      AsOrdinaryUser({QUORVEL_BINARY, "convert", "-v", "-o", scratch, archive + "/run1.fif", archive + "/run2.fif"}),
      logs);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "quorvel: " + archive + "/run1.fif: wrote " + scratch + "/run1.mat\n" + "quorvel: " + archive +
                         "/run2.fif: wrote " + scratch + "/run2.mat\n");
  EXPECT_EQ(ListFolder(archive), "run1.fif run2.fif");
  EXPECT_EQ(ListFolder(scratch), "run1.mat run2.mat");
  EXPECT_EQ(SamplesOf(scratch + "/run1.mat"), 2000u);
  EXPECT_EQ(SamplesOf(scratch + "/run2.mat"), 3000u);

  // A folder the user cannot write into, or none, is refused before any file
  // is read: no summary, nothing written.
  struct Case {
    std::string Folder;
    std::string Reason;
  };
  for (const Case& c : {Case{archive, "Permission denied"}, Case{temp.File("missing"), "no such folder"}}) {
    const TFinished refused =
        RunProgram(AsOrdinaryUser({QUORVEL_BINARY, "convert", "-o", c.Folder, archive + "/run1.fif"}), logs);
    EXPECT_EQ(refused.Status, 2) << c.Folder;
    EXPECT_EQ(refused.Err, "quorvel: cannot write into " + c.Folder + ": " + c.Reason +
                               "\nTry 'quorvel --help' for the usage.\n");
    EXPECT_EQ(refused.Out, "");
  }
  EXPECT_EQ(ListFolder(archive), "run1.fif run2.fif");
  EXPECT_EQ(ListFolder(scratch), "run1.mat run2.mat");
  EXPECT_FALSE(fs::exists(temp.File("missing")));
}

// 88 seconds of 311 channels, 54.7 MB: three parts at 20 MB, then two at 50 MB
// beside the third of the first run, which makes the second run's status 1.
TEST(OutputFolderProgram, APartOfAnEarlierRunInTheOutputFolderIsNamedAndGivesOne) {
  TTempDir temp;
  const std::string src = temp.File("src"), out = temp.File("out"), logs = temp.File("logs");
  for (const std::string& folder : {src, out, logs}) fs::create_directory(folder);
  MakeRecording(src + "/run1.fif", 88, logs);
  const auto convert = [&](const std::string& maxSize) {
    return RunProgram({QUORVEL_BINARY, "convert", "--max-size", maxSize, "-o", out, src + "/run1.fif"}, logs);
  };
  const TFinished first = convert("20");
  ASSERT_EQ(first.Status, 0) << first.Err;
  const std::string earlier = FileText(out + "/run1_03.mat").substr(0, kHeaderTextBytes);
  const TFinished second = convert("50");
  EXPECT_EQ(second.Status, 1);
  EXPECT_EQ(second.Err, "quorvel: warning: " + out + "/run1_03.mat is from an earlier conversion of " + src +
                            "/run1.fif (this one did not write it)\n");
  EXPECT_EQ(ListFolder(out), "run1_01.mat run1_02.mat run1_03.mat");
  EXPECT_EQ(ListFolder(src), "run1.fif");
  // The two parts of the later run carry one run identifier, the part of the
  // earlier run another.
  const auto run_of = [](const std::string& header) { return header.substr(header.find(", run ")); };
  const std::string later = FileText(out + "/run1_01.mat").substr(0, kHeaderTextBytes);
  EXPECT_EQ(run_of(FileText(out + "/run1_02.mat").substr(0, kHeaderTextBytes)), run_of(later));
  EXPECT_NE(run_of(earlier), run_of(later));
}

// Processes started together on different recordings into one folder, and on
// one recording into one folder, leave only whole outputs: each as one
// process alone writes it, and no temporary file.
TEST(SideBySide, ConversionsIntoOneFolderAtOnceLeaveOnlyWholeOutputs) {
  TTempDir temp;
  const std::string src = temp.File("src"), logs = temp.File("logs");
  for (const char* folder : {"src", "logs", "reference", "reference-split", "together", "together-split"}) {
    fs::create_directory(temp.File(folder));
  }
  std::vector<std::string> recordings;
  for (int k = 1; k <= 6; ++k) {
    recordings.push_back(src + "/rec" + std::to_string(k) + ".fif");
    MakeRecording(recordings.back(), 2 + k, logs);
  }
  // 35 seconds, 21.8 MB: two parts at 20 MB.
  const std::string long_one = src + "/long.fif";
  MakeRecording(long_one, 35, logs);

  std::vector<std::string> reference = {QUORVEL_BINARY, "convert", "-o", temp.File("reference")};
  reference.insert(reference.end(), recordings.begin(), recordings.end());
  ASSERT_EQ(RunProgram(reference, logs).Status, 0);
  const std::vector<std::string> split = {QUORVEL_BINARY, "convert", "--max-size", "20", "-o"};
  std::vector<std::string> reference_split = split;
  reference_split.insert(reference_split.end(), {temp.File("reference-split"), long_one});
  ASSERT_EQ(RunProgram(reference_split, logs).Status, 0);

  std::vector<TStarted> started;
  for (size_t k = 0; k < recordings.size(); ++k) {
    started.push_back(Start({QUORVEL_BINARY, "convert", "-o", temp.File("together"), recordings[k]}, logs,
                            "different-" + std::to_string(k)));
  }
  for (int k = 0; k < 4; ++k) {
    std::vector<std::string> together_split = split;
    together_split.insert(together_split.end(), {temp.File("together-split"), long_one});
    started.push_back(Start(together_split, logs, "same-" + std::to_string(k)));
  }
  for (const TStarted& process : started) {
    const TFinished finished = Wait(process);
    EXPECT_EQ(finished.Status, 0) << process.ErrFile << ": " << finished.Err;
  }
  ExpectSameOutputs(temp.File("together"), temp.File("reference"));
  ExpectSameOutputs(temp.File("together-split"), temp.File("reference-split"));
  EXPECT_EQ(ListFolder(temp.File("together-split")), "long_01.mat long_02.mat");
}

}  // namespace
}  // namespace quorvel

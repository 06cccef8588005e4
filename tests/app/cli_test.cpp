/*
 * Runs the quorvel command line in-process through RunQuorvel and checks the exit status, stdout
 * and stderr of each command and option. The tests expect status 2 for usage errors and command
 * hints, 1 when any named file is not processed, and 0 otherwise. Reports about files go to stderr
 * as "quorvel: FILE: ...", and the conversion log goes to stdout. Each test builds its input files
 * in its own temporary folder. ListFolder checks that a run adds exactly the expected outputs and
 * nothing else.
 */
#include "app/core/main_window_rules.h"
#include "app/core/cli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fiff_builder.h"
#include "support/mat_reader.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "support/window_fixtures.h"

namespace quorvel {
namespace {

using namespace quorvel::test;

using test::RunQuorvel;
using test::TRun;

// Splits on '\n' and keeps at most the last n lines. getline drops the empty piece after a final
// newline, so "a\nb\nc\n" with n = 2 gives {"b", "c"}. Text with n lines or fewer comes back
// whole.
std::vector<std::string> LastLines(const std::string& text, size_t n) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() > n) lines.erase(lines.begin(), lines.end() - static_cast<long>(n));
  return lines;
}

TEST(CommandLineTest, UsageErrorsExitTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> Args;
    std::string Says;
  };
  // Every case must fail before any file is touched: status 2, the reason on stderr, nothing on
  // stdout. A value for --max-size is quoted back when refused. When --max-size is the last word,
  // its value is shown as "" in the message.
  const std::vector<Case> cases = {
      {{}, "no command"},
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"convert"}, "at least one file"},
      {{"convert", "--quiet", "a.fif"}, "unknown option --quiet"},
      {{"summary", "-x", "a.fif"}, "unknown option -x"},
      {{"convert", "--verbose=yes", "a.fif"}, "--verbose takes no value"},
      {{"convert", "--max-size", "250", "a.fif"}, "not \"250\""},
      {{"convert", "--max-size=0300", "a.fif"}, "not \"0300\""},
      {{"convert", "a.fif", "--max-size"}, "not \"\""},
  };
  // The loop checks every case and does not stop at the first failure, so one run of the test
  // reports all broken messages at once.
  for (const Case& c : cases) {
    const TRun run = RunQuorvel(c.Args);
    EXPECT_EQ(run.Status, 2) << c.Says;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "") << c.Says;
  }
}

TEST(CommandLineTest, HelpAndVersion) {
  const TRun help = RunQuorvel({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("quorvel convert [-v] [-o DIR] [--no-subject] [--from-disk] [--max-size MB] FILE..."),
            std::string::npos)
      << help.Out;
  const TRun version = RunQuorvel({"--version"});
  EXPECT_EQ(version.Status, 0);
  // --version prints the window caption and a newline, so the command line and the window report
  // the same text.
  EXPECT_EQ(version.Out, std::string(kMainWindowCaption) + "\n");
}

// Outputs to share: no name or date of the person measured, in the log or
// in the MAT-file; the tag listing still shows the file as it is.
TEST(CommandLineTest, NoSubjectLeavesOutNamesAndDates) {
  TTempDir temp;
  // The measured date given here is the one that tags shows as "meas = 2004/10/21", which is why
  // "2004" counts as personal text in the summary check.
  TFiffBuilder().MeasDate(1098330000).Text(401, "Ann").Text(403, "Lee").Int(404, 2440000).NChan(1)
      .ShortBuffer({1, 2}).WriteTo(temp.File("run.fif"));
  const TRun summary = RunQuorvel({"summary", "--no-subject", temp.File("run.fif")});
  EXPECT_EQ(summary.Status, 0);
  for (const char* personal : {"measured date", "Ann", "Lee", "2004"}) {
    EXPECT_EQ(summary.Out.find(personal), std::string::npos) << personal << "\n" << summary.Out;
  }
  const TRun convert = RunQuorvel({"convert", "--no-subject", temp.File("run.fif")});
  EXPECT_EQ(convert.Status, 0) << convert.Err;
  EXPECT_EQ(convert.Out.find("Ann"), std::string::npos) << convert.Out;
  const std::string names = VarNames(ReadMatFile(temp.File("run.mat")));
  for (const char* personal : {"Examinee", "ExamDate", "MeasDateUTC"}) {
    EXPECT_EQ(names.find(personal), std::string::npos) << names;
  }
  // tags still shows the measured date, and it rejects --no-subject as a usage error (status 2)
  // rather than ignoring it.
  EXPECT_NE(RunQuorvel({"tags", temp.File("run.fif")}).Out.find("meas = 2004/10/21"), std::string::npos);
  EXPECT_EQ(RunQuorvel({"tags", "--no-subject", temp.File("run.fif")}).Status, 2);
}

TEST(CommandLineTest, EveryCommandAnswersHelpWithItsOwnUsage) {
  // Each command must answer --help, and -h, from every position: alone, after a file name, and
  // after an option that takes a value. It prints only its own usage, with status 0 and nothing on
  // stderr.
  for (const std::string command : {"convert", "summary", "dipoles", "mesh"}) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--help"}, {"-h"}, {"x.fif", "--help"}, {"--max-size", "20", "--help"}}) {
      std::vector<std::string> args = {command};
      args.insert(args.end(), words.begin(), words.end());
      const TRun run = RunQuorvel(args);
      EXPECT_EQ(run.Status, 0) << command << " " << words.front() << run.Err;
      EXPECT_TRUE(run.Out.starts_with("usage: quorvel " + command + " ")) << run.Out;
      EXPECT_EQ(run.Out.find("quorvel --version"), std::string::npos) << "only its own usage: " << run.Out;
      EXPECT_EQ(run.Err, "");
    }
  }
  // After "--" it is a file name.
  const TRun file = RunQuorvel({"summary", "--", "--help"});
  EXPECT_EQ(file.Status, 1);
  EXPECT_NE(file.Err.find("--help: no summary (no such file)"), std::string::npos) << file.Err;
}

TEST(CommandLineTest, AnExistingFileInPlaceOfTheCommandGetsAHint) {
  TTempDir temp;
  WriteSmallRecording(temp.File("run1.fif"));
  WriteSmallRecording(temp.File("my run.fif"));
  WriteSmallRecording(temp.File("it's.fif"));
  // When the first word is an existing file, the hint offers a convert command that can be pasted
  // into a shell. A name with a blank is single-quoted, and an apostrophe becomes '\'' inside the
  // quotes. Nothing is converted, so no run1.mat appears.
  const TRun run = RunQuorvel({temp.File("run1.fif"), temp.File("my run.fif"), temp.File("it's.fif")});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "quorvel: unknown command " + temp.File("run1.fif") + "\n" + "did you mean: quorvel convert " +
                         temp.File("run1.fif") + " '" + temp.File("my run.fif") + "' '" + temp.File("it") + "'\\''s.fif'?\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_FALSE(std::filesystem::exists(temp.File("run1.mat")));
  // A name that is not an existing file gets only the unknown-command message, without a hint.
  const TRun missing = RunQuorvel({temp.File("none.fif")});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_EQ(missing.Err.find("did you mean"), std::string::npos) << missing.Err;
  // A name that begins with "-" is given so that it is no option: the hint
  // itself must work.
  const std::string here = std::filesystem::current_path();
  // The working folder is switched to the temporary folder so that the relative name "-v.fif"
  // resolves there. It is restored right after the runs, before the checks, so later tests start
  // in the original folder.
  std::filesystem::current_path(temp.Path());
  // This run comes before the file exists, so no hint is expected; the next run, after the file is
  // written, gets one.
  const TRun dash = RunQuorvel({"-v.fif"});
  WriteSmallRecording(temp.File("-v.fif"));
  const TRun hinted = RunQuorvel({"-v.fif"});
  // The hinted "./-v.fif" is passed to convert to show the hint works: the leading "./" stops the
  // name from being read as the -v option.
  const TRun followed = RunQuorvel({"convert", "./-v.fif"});
  std::filesystem::current_path(here);
  EXPECT_EQ(dash.Err.find("did you mean"), std::string::npos) << dash.Err;
  EXPECT_EQ(hinted.Err, "quorvel: unknown command -v.fif\ndid you mean: quorvel convert ./-v.fif?\n");
  EXPECT_EQ(followed.Status, 0) << followed.Err;
}

// Each command says what it did not do, with the refusing code's reason.
TEST(CommandLineTest, EachCommandNamesWhatItDidNotDoAndWhy) {
  TTempDir temp;
  WriteSmallRecording(temp.File("sample.fif"));
  std::ofstream(temp.File("odd.bdip")) << std::string(200, 'x');
  std::ofstream(temp.File("other.mtg")) << "no signature";
  struct Case {
    std::vector<std::string> Args;
    std::string Says;
  };
  // Each refusal is expected to begin with the file name, then what was not done ("not listed",
  // "no summary", "not converted", "not recognised"), then the checking code's reason in
  // parentheses.
  const std::vector<Case> cases = {
      {{"dipoles", temp.File("sample.fif")}, temp.File("sample.fif") + ": not listed (not a dipole file: its size of"},
      {{"summary", temp.File("odd.bdip")}, temp.File("odd.bdip") + ": no summary (not a FIFF file: it does not begin"},
      // A pseudo-file reports a size of 0 whatever it holds.
      {{"summary", "/proc/self/status"},
       "/proc/self/status: no summary (not read as a FIFF file: it reports a size of 0 but holds bytes, as a "
       "pseudo-file (under /proc or /sys) does)"},
      {{"convert", temp.File("odd.bdip")}, temp.File("odd.bdip") + ": not converted (not a dipole file: its size of 200"},
      {{"convert", temp.File("other.mtg")},
       temp.File("other.mtg") + ": not recognised (not a montage file: it does not begin with \"MTG_\")"},
  };
  for (const Case& c : cases) {
    const TRun run = RunQuorvel(c.Args);
    EXPECT_EQ(run.Status, 1) << c.Says;
    EXPECT_TRUE(run.Err.starts_with("quorvel: " + c.Says)) << run.Err;
    // The search starts at 10 to skip the "quorvel: " prefix. Of these cases, only the summary
    // reasons mention a FIFF file; the convert cases name the kind of file they were checked as.
    EXPECT_EQ(run.Err.find("FIFF file", 10) != std::string::npos, c.Args[0] == "summary") << run.Err;
  }
}

TEST(CommandLineTest, VerboseNamesTheFilesWrittenOnStderrAndLeavesStdoutAlone) {
  TTempDir temp;
  WriteSmallRecording(temp.File("run1.fif"));
  std::ofstream(temp.File("head.mesh")) << "1\n1 2\n1\n1 1 1\n";
  const std::vector<std::string> files = {temp.File("run1.fif"), temp.File("none.fif"), temp.File("head.mesh")};
  std::vector<std::string> args = {"convert"};
  args.insert(args.end(), files.begin(), files.end());
  // The same batch is run without and then with -v. A missing file in the middle makes both runs
  // end with status 1, and stdout must match exactly between them.
  const TRun plain = RunQuorvel(args);
  args.insert(args.begin() + 1, "-v");
  const TRun verbose = RunQuorvel(args);
  EXPECT_EQ(verbose.Status, 1);
  EXPECT_EQ(verbose.Out, plain.Out);
  // With -v, each file gets one stderr line in argument order: where its output was written, or
  // why it was not converted.
  EXPECT_EQ(verbose.Err, "quorvel: " + files[0] + ": wrote " + temp.File("run1.mat") + "\n" +  //
                             "quorvel: " + files[1] + ": not converted (no such file)\n" +       //
                             "quorvel: " + files[2] + ": wrote " + temp.File("head_mesh.mat") + "\n");
  // The long form --verbose works the same way for the mesh command.
  const TRun mesh = RunQuorvel({"mesh", "--verbose", files[2]});
  EXPECT_EQ(mesh.Err, "quorvel: " + files[2] + ": wrote " + temp.File("head_mesh.mat") + "\n");
}

TEST(CommandLineTest, OutputsOfAnEarlierRunAreNamedInAWarningOnStderr) {
  TTempDir temp;
  WriteSmallRecording(temp.File("rec.fif"));
  // These files, left by an earlier run, are neither removed nor overwritten. The run still writes
  // rec.mat but ends with status 1 because of the warning.
  for (const char* name : {"rec_01.mat", "rec_02.mat"}) std::ofstream(temp.File(name)) << "old";
  const TRun run = RunQuorvel({"convert", temp.File("rec.fif")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "quorvel: warning: " + temp.File("rec_01.mat") + ", " + temp.File("rec_02.mat") +
                         " are from an earlier conversion of " + temp.File("rec.fif") +
                         " (this one did not write them)\n");
  EXPECT_EQ(LastLines(run.Out, 3), (std::vector<std::string>{"", "<<<<<< converted fiff >>>>>>", "rec.fif"}));
  EXPECT_EQ(ListFolder(temp.Path()), "rec.fif rec.mat rec_01.mat rec_02.mat");
}

TEST(CommandLineTest, ConvertWritesTheLogAndTheMatFile) {
  TTempDir temp;
  WriteSmallRecording(temp.File("run1.fif"));
  // A value joined with "=" is accepted, and 20 is within what --max-size takes.
  const TRun run = RunQuorvel({"convert", "--max-size=20", temp.File("run1.fif")});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(LastLines(run.Out, 3), (std::vector<std::string>{"", "<<<<<< converted fiff >>>>>>", "run1.fif"}));
  const std::vector<TMatVar> vars = ReadMatFile(temp.File("run1.mat"));
  EXPECT_EQ(VarNames(vars).find("raw_data") != std::string::npos, true) << VarNames(vars);
}

TEST(CommandLineTest, FilesThatCannotBeUsedAreNamedAndGiveOne) {
  TTempDir temp;
  WriteSmallRecording(temp.File("a.fif"));
  WriteNotFiff(temp.File("b.fif"));
  WriteSmallRecording(temp.File("c.fif"));
  std::filesystem::create_directory(temp.File("folder.fif"));
  // A missing file, a file that is not FIFF, and a folder are each named on stderr with their
  // reasons, and the batch goes on. The "--" only ends option parsing, so c.fif after it is still
  // converted.
  const TRun run = RunQuorvel({"convert", temp.File("a.fif"), temp.File("missing.fif"), temp.File("b.fif"),
                        temp.File("folder.fif"), "--", temp.File("c.fif")});
  EXPECT_EQ(run.Status, 1);
  // The log lists only the two files that were converted, in argument order.
  EXPECT_EQ(LastLines(run.Out, 4), (std::vector<std::string>{"", "<<<<<< converted fiff >>>>>>", "a.fif", "c.fif"}));
  EXPECT_NE(run.Err.find(temp.File("missing.fif") + ": not converted (no such file)"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find(temp.File("folder.fif") + ": not converted (is a folder)"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find(temp.File("b.fif") + ": not converted (not a FIFF file: it does not begin with"),
            std::string::npos)
      << run.Err;
  EXPECT_TRUE(std::filesystem::exists(temp.File("c.mat")));
}

TEST(CommandLineTest, ConvertFromDiskWritesNumberedFilesAndItsLine) {
  TTempDir temp;
  WriteSmallRecording(temp.File("big.fif"));
  // Stretched with a sparse no-operation tag to the size read from disk.
  {
    std::vector<uint8_t> nop;
    // After the 328 bytes of the recording, to the end of the file.
    for (int32_t v : {108, 0, 300000000 - 328 - 16, 0}) test::TFiffBuilder::PutBE32(nop, static_cast<uint32_t>(v));
    std::ofstream(temp.File("big.fif"), std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(nop.data()), 16);
    std::filesystem::resize_file(temp.File("big.fif"), 300000000);
  }
  WriteSmallRecording(temp.File("small.fif"));
  const TRun run = RunQuorvel({"convert", "--from-disk", temp.File("big.fif"), temp.File("small.fif")});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find(">>>>The fiff with 300000000 bytes was Converted!<<<<<\n"), std::string::npos) << run.Out;
  // small.fif is 328 bytes, which the log shows as "0.3kB".
  EXPECT_NE(run.Out.find(temp.File("small.fif") + " (0.3kB) is loaded."), std::string::npos) << run.Out;
  // In this mode the log prints a per-file line for the large file instead of the "converted fiff"
  // banner.
  EXPECT_EQ(run.Out.find("<<<<<< converted fiff"), std::string::npos) << run.Out;
  // The large file's output is numbered as big_01.mat, while the small one keeps a plain name.
  EXPECT_EQ(ListFolder(temp.Path()), "big.fif big_01.mat small.fif small.mat");
  // Into an output folder, under the same names.
  std::filesystem::create_directory(temp.File("out"));
  const TRun into =
      RunQuorvel({"convert", "--from-disk", "-o", temp.File("out"), temp.File("big.fif"), temp.File("small.fif")});
  EXPECT_EQ(into.Status, 0) << into.Err;
  EXPECT_EQ(ListFolder(temp.File("out")), "big_01.mat small.mat");
  // Written into an output folder, the large file gives the same number of MAT variables as when
  // written next to its input.
  EXPECT_EQ(ReadMatFile(temp.File("out/big_01.mat")).size(), ReadMatFile(temp.File("big_01.mat")).size());
}

TEST(CommandLineTest, NoUsableFileConvertsNothing) {
  TTempDir temp;
  const TRun run = RunQuorvel({"convert", temp.File("missing.fif")});
  EXPECT_EQ(run.Status, 1);
  // When no file is usable, stdout stays empty: no log and no banner.
  EXPECT_EQ(run.Out, "");
}

// A batch goes on past a file that fails: the others are converted, the
// failure is reported and the status says so.
TEST(CommandLineTest, AnErrorOnOneFileDoesNotStopTheOthers) {
  TTempDir temp;
  WriteSmallRecording(temp.File("a.fif"));
  WriteUnconvertibleRecording(temp.File("b.fif"));
  WriteSmallRecording(temp.File("c.fif"));
  const TRun run = RunQuorvel({"convert", temp.File("a.fif"), temp.File("b.fif"), temp.File("c.fif")});
  EXPECT_EQ(run.Status, 1);
  // b.fif is named in a "cannot convert" line. Only a.mat and c.mat are written, so no partial
  // b.mat is left behind.
  EXPECT_NE(run.Err.find("quorvel: cannot convert " + temp.File("b.fif")), std::string::npos) << run.Err;
  EXPECT_EQ(LastLines(run.Out, 4), (std::vector<std::string>{"", "<<<<<< converted fiff >>>>>>", "a.fif", "c.fif"}));
  EXPECT_EQ(ListFolder(temp.Path()), "a.fif a.mat b.fif c.fif c.mat");
}

TEST(CommandLineTest, ProgressGoesToATerminalOnlyAsOneUpdatingLine) {
  TTempDir temp;
  WriteSmallRecording(temp.File("run1.fif"));
  // The second argument controls whether progress is shown; with false, stderr stays empty on
  // success.
  const TRun quiet = RunQuorvel({"convert", temp.File("run1.fif")}, false);
  EXPECT_EQ(quiet.Err, "");
  // The first run's output is removed so that the second run converts into the same folder state
  // and its stdout can be compared with the first.
  std::filesystem::remove(temp.File("run1.mat"));
  const TRun shown = RunQuorvel({"convert", temp.File("run1.fif")}, true);
  EXPECT_EQ(shown.Status, 0);
  // Progress is written behind a carriage return and never ends with a newline, so each update
  // overwrites the previous one on the same line.
  EXPECT_NE(shown.Err.find("\rsaving..."), std::string::npos) << shown.Err;
  EXPECT_EQ(shown.Err.find('\n'), std::string::npos) << "the progress line is overwritten, never ended";
  EXPECT_EQ(shown.Out, quiet.Out);
}

}  // namespace
}  // namespace quorvel

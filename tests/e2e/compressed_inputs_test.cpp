// gzip-compressed recordings in every layout the sample generator writes,
// through the real program: each converts exactly as its plain file does,
// the outputs byte for byte after the MAT header's text (its time and run
// identifier) apart from the run their manifests name, and what is said line
// for line under the compressed name.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/gzip_file.h"
#include "support/mat_reader.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TTempDir;
namespace fs = std::filesystem;

struct TRun {
  int Status = -1;
  std::string Said;  // standard output, then standard error
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a program in folder; what it said goes to files beside the folder.
TRun RunIn(const std::string& folder, const std::vector<std::string>& args) {
  const std::string out = folder + ".out", err = folder + ".err";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) ||
        !std::freopen(err.c_str(), "w", stderr)) {
      _exit(127);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv.front(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out) + ReadAll(err)};
}

// Replaces the name where it names the file the line is about: followed by
// ":", " (" or the line's end (the file a recording continues in is named as
// the recording names it, followed by ",").
void ReplaceName(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;) {
    const std::string after = text.substr(at + from.size(), 2);
    const bool whole = after.empty() || after[0] == '\n' || after[0] == ':' || after == " (";
    if (whole) text.replace(at, from.size(), to);
    at = text.find(from, whole ? at + to.size() : at + 1);
  }
}

// The files of a folder by name, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct TLayout {
  const char* Name;
  std::vector<std::string> Generate;  // fiffgen's options
  std::vector<std::string> Convert;   // the command and its options, before the files
};

void PrintTo(const TLayout& l, std::ostream* os) { *os << l.Name; }

class CompressedLayouts : public ::testing::TestWithParam<TLayout> {};

TEST_P(CompressedLayouts, ConvertAsTheirPlainFiles) {
  const TLayout& layout = GetParam();
  TTempDir temp;
  const std::string plain = temp.File("plain"), packed = temp.File("packed");
  fs::create_directory(plain);
  fs::create_directory(packed);
  std::vector<std::string> generate = {FIFFGEN_BINARY};
  generate.insert(generate.end(), layout.Generate.begin(), layout.Generate.end());
  generate.push_back("rec.fif");
  ASSERT_EQ(RunIn(plain, generate).Status, 0);

  // Every file of a split set, compressed as the plain one is.
  std::vector<std::string> plain_args = layout.Convert, packed_args = layout.Convert;
  plain_args.insert(plain_args.begin(), QUORVEL_BINARY);
  packed_args.insert(packed_args.begin(), QUORVEL_BINARY);
  for (const std::string& name : Names(plain)) {
    test::GzipFile(plain + "/" + name, packed + "/" + name + ".gz");
    plain_args.push_back(name);
    packed_args.push_back(name + ".gz");
  }
  const TRun p = RunIn(plain, plain_args);
  const TRun z = RunIn(packed, packed_args);
  EXPECT_EQ(z.Status, p.Status);
  std::string expected = p.Said;
  for (const std::string& name : Names(plain)) {
    if (name.ends_with(".fif")) ReplaceName(expected, name, name + ".gz");
  }
  EXPECT_EQ(z.Said, expected);

  // The outputs: the same names, the same bytes after the header.
  std::vector<std::string> outputs;
  for (const std::string& name : Names(plain)) {
    if (name.ends_with(".mat")) outputs.push_back(name);
  }
  std::vector<std::string> packed_outputs;
  for (const std::string& name : Names(packed)) {
    if (name.ends_with(".mat")) packed_outputs.push_back(name);
  }
  if (layout.Convert.front() == "convert") {
    ASSERT_FALSE(outputs.empty());
  }
  EXPECT_EQ(packed_outputs, outputs);
  for (const std::string& name : outputs) {
    EXPECT_TRUE(test::SameApartFromTheRun(plain + "/" + name, packed + "/" + name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fiffgen, CompressedLayouts,
    ::testing::Values(
        TLayout{"planar", {"--seconds", "2", "--eeg", "4", "--projections", "--hpi", "--bads", "MEG 0113"}, {"convert"}},
        TLayout{"axial", {"--seconds", "1", "--meg", "axial"}, {"convert"}},
        TLayout{"int32", {"--seconds", "1", "--eeg", "2", "--sample-type", "int32"}, {"convert"}},
        TLayout{"float", {"--seconds", "1", "--eeg", "2", "--sample-type", "float"}, {"convert"}},
        TLayout{"double", {"--seconds", "1", "--eeg", "2", "--sample-type", "double"}, {"convert"}},
        TLayout{"history_and_one_integer_date", {"--seconds", "1", "--history", "--date-seconds"}, {"convert"}},
        TLayout{"annotations_and_a_skip", {"--seconds", "4", "--eeg", "2", "--annotations", "--skip", "2"}, {"convert"}},
        TLayout{"split_set", {"--seconds", "4", "--eeg", "2", "--split-size", "2000000"}, {"convert"}},
        TLayout{"numbered_parts", {"--seconds", "80"}, {"convert", "--max-size", "20"}},
        TLayout{"averages", {"--averages", "3", "--eeg", "4"}, {"convert"}},
        TLayout{"bem_solution", {"--bem", "3", "--bem-solution"}, {"convert"}},
        TLayout{"summary", {"--seconds", "2", "--hpi", "--history"}, {"summary"}},
        TLayout{"tags", {"--seconds", "1", "--eeg", "0", "--projections"}, {"tags"}},
        // Above the size from which the disk command reads straight from disk.
        TLayout{"from_disk", {"--bytes", "300000100", "--eeg", "0"}, {"convert", "--from-disk"}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quorvel

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "platform/error.h"
#include "raw_fixture.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace test;

constexpr int32_t kChannels = 2;
// 12, 12, 40 and 12 bytes of samples: 76 raw bytes in all.
const std::vector<int64_t> kBuffers = {3, 3, 10, 3};

std::string WriteRecording(const TTempDir& dir, bool hpiFirst = false) {
  TFiffBuilder b;
  if (hpiFirst) {  // as analysis software re-saves files: HPI results ahead of everything
    b.Floats(241, {0.99f, 0.98f});
    b.Ints(243, {1, 2, 3});
  }
  AddChannels(b, kChannels, 10.0f);
  AddBuffers(b, kChannels, kBuffers);
  const std::string path = dir.File("run1.fif");
  b.WriteTo(path);
  return path;
}

struct TPortion {
  std::string File;
  int64_t Samples;
};

// Converts with maxBytes and checks the files, each portion's samples, and
// that the portions put together give back every sample.
void ExpectPortions(const TTempDir& dir, const std::string& fif, int64_t maxBytes,
                    const std::vector<TPortion>& expected) {
  TProgressRecorder progress;
  const std::vector<std::string> written = ConvertWithMax(fif, maxBytes, progress);
  std::vector<std::string> names;
  for (const auto& p : expected) names.push_back(dir.File(p.File));
  ASSERT_EQ(written, names) << "maximum " << maxBytes;
  std::string listing = "run1.fif";
  for (const auto& p : expected) listing += " " + p.File;
  EXPECT_EQ(ListFolder(dir.Path()), listing);

  std::vector<double> all;
  for (const auto& p : expected) {
    const std::string path = dir.File(p.File);
    EXPECT_TRUE(ElementsFillFile(path));
    EXPECT_EQ(MatVariable(path, "CalXRnge").Dims, (std::vector<size_t>{1, kChannels + 1})) << p.File;
    const TMatVar raw = MatVariable(path, "raw_data");
    EXPECT_EQ(raw.Dims, (std::vector<size_t>{kChannels, static_cast<size_t>(p.Samples)})) << p.File;
    all.insert(all.end(), raw.Values.begin(), raw.Values.end());
  }
  const int64_t total = std::accumulate(kBuffers.begin(), kBuffers.end(), int64_t{0});
  EXPECT_EQ(all, ExpectedSamples(kChannels, total)) << "maximum " << maxBytes;
}

TEST(Split, PortionsFollowTheMaximumOutputSize) {
  struct {
    int64_t MaxBytes;  // -1 and -2: the FIFF file's size and one byte less
    std::vector<TPortion> Expected;
  } cases[] = {
      {-1, {{"run1.mat", 19}}},
      {-2, {{"run1_01.mat", 19}}},
      {76, {{"run1_01.mat", 19}}},                     // the raw bytes never exceed it
      {75, {{"run1_01.mat", 19}, {"run1_02.mat", 0}}},  // the last buffer exceeds it
      {24, {{"run1_01.mat", 16}, {"run1_02.mat", 3}}},  // the exceeding buffer ends its file
      {20, {{"run1_01.mat", 6}, {"run1_02.mat", 10}, {"run1_03.mat", 3}}},  // a buffer alone
  };
  for (const auto& c : cases) {
    TTempDir dir;
    const std::string fif = WriteRecording(dir);
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(fif));
    const int64_t max = c.MaxBytes == -1 ? size : c.MaxBytes == -2 ? size - 1 : c.MaxBytes;
    SCOPED_TRACE("maximum " + std::to_string(max));
    ExpectPortions(dir, fif, max, c.Expected);
  }
}

TEST(Split, HpiResultsBeforeTheChannelsDoNotStopTheSplit) {
  TTempDir dir;
  ExpectPortions(dir, WriteRecording(dir, true), 20,
                 {{"run1_01.mat", 6}, {"run1_02.mat", 10}, {"run1_03.mat", 3}});
}

TEST(Split, ProgressCountsSecondsAfreshInEveryFileAndEndsWithIt) {
  TTempDir dir;
  TProgressRecorder progress;
  ConvertWithMax(WriteRecording(dir), 20, progress);
  EXPECT_EQ(progress.Events, (std::vector<std::string>{"0.3", "0.6", "end", "1.0", "end", "0.3", "end"}));
  EXPECT_FALSE(progress.Showing);
}

TEST(Split, FileWithoutDataBuffersGivesOneFileWithoutRawData) {
  TTempDir dir;
  TFiffBuilder b;
  AddChannels(b, kChannels, 10.0f);
  b.WriteTo(dir.File("ave.fif"));
  for (const auto& [max, name] : {std::pair<int64_t, const char*>{300000000, "ave.mat"}, {10, "ave_01.mat"}}) {
    TProgressRecorder progress;
    EXPECT_EQ(ConvertWithMax(dir.File("ave.fif"), max, progress), std::vector<std::string>{dir.File(name)});
    // The measurement variables only: no calibration, no raw data.
    EXPECT_EQ(ContentNames(ReadMatFile(dir.File(name))), "ChInform ChanName");
    EXPECT_TRUE(ElementsFillFile(dir.File(name)));
    EXPECT_TRUE(progress.Events.empty());
  }
}

}  // namespace
}  // namespace quorvel

// The conversion from disk: the same variable steps as the ordinary
// conversion over a table walked straight from the open file, always into
// numbered files, and the command that picks it by the file's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/core/commands.h"
#include "app/core/file_commands.h"
#include "convert/conversion.h"
#include "fiff/disk_tags.h"
#include "platform/error.h"
#include "raw_fixture.h"
#include "support/expect_throw.h"
#include "support/failing_output.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A recording with every kind of measurement information, and a BEM surface
// that only the ordinary conversion writes.
TFiffBuilder FullRecording() {
  TFiffBuilder b;
  b.Text(206, "proj").Tag(3417, 10, {'A'}).Floats(3415, {0.5f, 0.25f, 0, 0, 0});
  AddChannels(b, 3, 100.0f);
  b.Ints(220, {-1, 2}).MeasDate(1098330000).Text(401, "Ann").Text(403, "Smith").Int(404, 2440000).Int(405, 2);
  b.Tag(215, 0, {});
  std::vector<uint8_t> point;
  for (int32_t v : {1, 1}) TFiffBuilder::PutBE32(point, static_cast<uint32_t>(v));
  for (float v : {0.1f, 0.2f, 0.3f}) TFiffBuilder::PutBEFloat(point, v);
  b.Tag(213, 33, point);
  std::vector<uint8_t> trans;
  for (int32_t v : {1, 4}) TFiffBuilder::PutBE32(trans, static_cast<uint32_t>(v));
  for (int j = 0; j < 24; ++j) TFiffBuilder::PutBEFloat(trans, static_cast<float>(j));
  b.Tag(222, 35, trans);
  b.Int(3101, 1).Floats(3105, {0, 0, 0, 1, 1, 1, 0, 0, 0, 3, 1, 2});  // one node and its trailer
  AddBuffers(b, 3, {4, 4, 6});
  return b;
}

std::vector<uint8_t> BytesAfterHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  return std::vector<uint8_t>(bytes.begin() + std::min<size_t>(128, bytes.size()), bytes.end());
}

std::vector<std::string> ConvertFromDiskWithMax(const std::string& fif, int64_t maxBytes,
                                                TMatWriter& writer, TProgressRecorder& progress) {
  TDiskTags tags;
  tags.Open(fif);
  return RunConversion(tags, maxBytes, writer, progress, TConversionPlan::FromDisk());
}

// The strongest check of "no second copy of any step": for a file the two
// conversions split alike, every variable the disk plan writes is the same
// to the byte, and only the averaged, BEM and MRI variables are left out.
TEST(FromDisk, WritesTheOrdinaryConversionsVariablesByteForByteApartFromItsSubset) {
  TTempDir ordinary_dir, disk_dir;
  FullRecording().WriteTo(ordinary_dir.File("run.fif"));
  FullRecording().WriteTo(disk_dir.File("run.fif"));
  TProgressRecorder progress;
  const std::vector<std::string> ordinary = ConvertWithMax(ordinary_dir.File("run.fif"), 30, progress);
  TMatWriter writer;
  const std::vector<std::string> disk = ConvertFromDiskWithMax(disk_dir.File("run.fif"), 30, writer, progress);
  ASSERT_EQ(ordinary.size(), 3u) << ListFolder(ordinary_dir.Path());
  ASSERT_EQ(disk.size(), 3u) << ListFolder(disk_dir.Path());
  EXPECT_EQ(disk[0], disk_dir.File("run_01.mat"));
  for (size_t k = 0; k < disk.size(); ++k) {
    std::vector<TMatVar> from_disk = ReadMatFile(disk[k]);
    std::vector<TMatVar> loaded = ReadMatFile(ordinary[k]);
    std::erase_if(loaded, [](const TMatVar& v) { return v.Name == "BEMnodes"; });
    EXPECT_EQ(VarNames(from_disk), VarNames(loaded));
    EXPECT_EQ(VarNames(from_disk),
              "ChInform PCA_0001 DigitPts MEG2HEAD ChanName BadChanl ExamDate Examinee CalXRnge raw_data ChanLabels "
              "ChanTypes ChanUnits CoilTypes FirstSample DigitKinds MeasDateUTC SourceFile MeasId__ Manifest");
  }
  // Without the BEM surface, the files are the same to the byte.
  TTempDir a, b;
  TFiffBuilder plain;
  AddChannels(plain, 2, 10.0f);
  plain.Ints(220, {1});
  AddBuffers(plain, 2, {3, 3});
  plain.WriteTo(a.File("p.fif"));
  plain.WriteTo(b.File("p.fif"));
  const auto first = ConvertWithMax(a.File("p.fif"), 1, progress);
  const auto second = ConvertFromDiskWithMax(b.File("p.fif"), 1, writer, progress);
  ASSERT_EQ(first.size(), second.size());
  for (size_t k = 0; k < first.size(); ++k) EXPECT_EQ(BytesAfterHeader(first[k]), BytesAfterHeader(second[k])) << k;
}

TEST(FromDisk, AlwaysNumberedFromTheNameWithoutItsLastFourCharactersInItsFolder) {
  TTempDir dir;
  fs::create_directory(dir.File("d"));
  struct {
    const char* Name;
    const char* First;
  } cases[] = {{"d/run1.fif", "d/run1_01.mat"}, {"d/run1.data", "d/run1._01.mat"}, {"d/ab", "d/_01.mat"}};
  for (const auto& c : cases) {
    TFiffBuilder b;
    AddChannels(b, 1, 10.0f);
    AddBuffers(b, 1, {2});
    b.WriteTo(dir.File(c.Name));
    TMatWriter writer;
    TProgressRecorder progress;
    EXPECT_EQ(ConvertFromDiskWithMax(dir.File(c.Name), 300000000, writer, progress),
              std::vector<std::string>{dir.File(c.First)});
  }
}

TEST(FromDisk, ManyTagsLargeBuffersAndNoDataBuffers) {
  TTempDir dir;
  // More than 3,000 tags and a data buffer larger than 500,000 bytes.
  TFiffBuilder b;
  AddChannels(b, 2, 1000.0f);
  for (int k = 0; k < 3500; ++k) b.Int(108, k);
  AddBuffers(b, 2, {200000});
  b.WriteTo(dir.File("big.fif"));
  TMatWriter writer;
  TProgressRecorder progress;
  ASSERT_EQ(ConvertFromDiskWithMax(dir.File("big.fif"), 300000000, writer, progress),
            std::vector<std::string>{dir.File("big_01.mat")});
  const TMatVar raw = MatVariable(dir.File("big_01.mat"), "raw_data");
  EXPECT_EQ(raw.Dims, (std::vector<size_t>{2, 200000}));
  EXPECT_EQ(raw.Values, ExpectedSamples(2, 200000));

  // Measurement information alone still gives file 01.
  TFiffBuilder info;
  AddChannels(info, 2, 1000.0f);
  info.WriteTo(dir.File("info.fif"));
  ASSERT_EQ(ConvertFromDiskWithMax(dir.File("info.fif"), 300000000, writer, progress),
            std::vector<std::string>{dir.File("info_01.mat")});
  EXPECT_EQ(test::ContentNames(ReadMatFile(dir.File("info_01.mat"))), "ChInform ChanName");
}

TEST(FromDisk, AWriteFailureLeavesNothingOfTheConversion) {
  TTempDir dir;
  TFiffBuilder b;
  AddChannels(b, 2, 10.0f);
  AddBuffers(b, 2, {3, 3, 3});
  b.WriteTo(dir.File("run.fif"));
  TMatWriter writer(std::make_unique<TFailingOutput>(TFailingOutput::TFault::Write, 2, 4));
  TProgressRecorder progress;
  EXPECT_THROW_MSG(ConvertFromDiskWithMax(dir.File("run.fif"), 1, writer, progress), TIoError,
                   "cannot write " + dir.File("run_02.mat"));
  EXPECT_EQ(ListFolder(dir.Path()), "run.fif");
}

// The command: 300,000,000 bytes and more from disk, anything smaller the
// ordinary way. The files are sparse: only their first bytes are written.
TEST(FromDiskCommand, ChoosesByTheFilesSize) {
  struct {
    int64_t Size;
    const char* Leaves;
    bool LogLine;
  } cases[] = {{300000000, "s.fif s_01.mat", true}, {299999999, "s.fif s.mat", false}};
  for (const auto& c : cases) {
    TTempDir dir;
    TFiffBuilder b;
    AddChannels(b, 1, 10.0f);
    AddBuffers(b, 1, {2});
    const int64_t filler = c.Size - static_cast<int64_t>(b.Size()) - 16;
    b.RawTag(108, 0, static_cast<int32_t>(filler), 0, {});
    b.WriteTo(dir.File("s.fif"));
    fs::resize_file(dir.File("s.fif"), static_cast<uintmax_t>(c.Size));
    TScriptedWindow window;
    TMatWriter writer;
    TWindowOutput output(window);
    const TOutcome outcome = TFileCommands(output, writer).ConvertFromDisk(dir.File("s.fif"));
    EXPECT_TRUE(outcome.Done) << outcome.Reason;
    EXPECT_EQ(ListFolder(dir.Path()), c.Leaves);
    const std::string line = ">>>>The fiff with " + std::to_string(c.Size) + " bytes was Converted!<<<<<";
    EXPECT_EQ(!window.Log.empty() && window.Log.back() == line, c.LogLine);
    // The ordinary way shows the summary first.
    EXPECT_EQ(!window.Log.empty() && window.Log.front().find(" is loaded") != std::string::npos, !c.LogLine);
  }
}

TEST(FromDiskCommand, RefusesWhatIsNotFiffAndFilesBeyond32BitPositions) {
  TTempDir dir;
  std::ofstream(dir.File("text.fif")) << "not FIFF";
  fs::resize_file(dir.File("text.fif"), 300000000);
  TFiffBuilder().WriteTo(dir.File("huge.fif"));
  fs::resize_file(dir.File("huge.fif"), 2147483648LL);
  TScriptedWindow window;
  TMatWriter writer;
  TWindowOutput output(window);
  TFileCommands files(output, writer);
  EXPECT_EQ(files.ConvertFromDisk(dir.File("text.fif")).Reason,
            "not a FIFF file: it does not begin with a FIFF file identifier");
  EXPECT_THROW_MSG(files.ConvertFromDisk(dir.File("huge.fif")), TFormatError,
                   "cannot read " + dir.File("huge.fif") + ": the file has 2147483648 bytes");
  EXPECT_EQ(ListFolder(dir.Path()), "huge.fif text.fif");
}

}  // namespace
}  // namespace quorvel

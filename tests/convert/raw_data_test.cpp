/*
 * Builds small FIFF recordings with TFiffBuilder, converts them through ConvertWithMax,
 * RunConversion or a TConversion made directly, and reads the MAT-file back with MatVariable to
 * check the outcome. The tests cover the CalXRnge factors, the class, shape and values of
 * raw_data, a truncated last buffer, buffers that are refused, one buffer larger than a write
 * piece, many small buffers, and the processor affinity of the calling thread. Samples come from
 * SampleValue through AddBuffers, so ExpectedSamples predicts every raw_data value.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <matio.h>
#include <sched.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "platform/error.h"
#include "raw_fixture.h"
#include "support/expect_throw.h"
#include "support/failing_output.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace test;

// Expected for a channel that has no channel record; NaN never equals itself, so the loop checks
// it with std::isnan.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Expected holds one factor per channel followed by the sampling frequency, so it has Channels + 1
// entries.
struct TCalibrationCase {
  const char* Name;
  std::function<void(TFiffBuilder&)> Measurement;  // everything before the one data buffer
  int32_t Channels;
  std::vector<double> Expected;
};

// The expected factors are range times calibration times a scale for the channel kind and coil or
// unit. For example, EEG 002 gives 3 × 0.5 = 1.5, times 1e6, which is 1.5e6.
TEST(CalXRnge, FactorsPerChannelKindAndCoilThenSamplingFrequency) {
  const TCalibrationCase cases[] = {
      {"channel and coil kinds",
       [](TFiffBuilder& b) {
         // 600.5 is exact as a float, so the last factor can be compared with EXPECT_DOUBLE_EQ.
         b.NChan(13).SFreq(600.5f);
         b.ChannelInfo(1, 1, 2.0f, 0.5f, 3012, "MEG 0113");
         b.ChannelInfo(2, 1, 2.0f, 0.5f, 3022, "MEG 0111");
         b.ChannelInfo(3, 2, 2.0f, 0.5f, 1, "EEG 001");
         b.ChannelInfo(4, 3, 2.0f, 0.5f, 0, "STI 014");
         b.ChannelInfo(5, 1, 4.0f, 0.25f, 3021, "MEG 0121");
         b.ChannelInfo(6, 1, 1.0f, 1.0f, 3023, "MEG 0131");
         b.ChannelInfo(7, 1, 1.0f, 1.0f, 3024, "MEG 0141");
         b.ChannelInfo(8, 5, 1.0f, 1.0f, 3022, "OTHER");
         b.ChannelInfo(9, 2, 3.0f, 0.5f, 1, "EEG 002");
         b.ChannelInfo(10, 1, 1.0f, 1.0f, 3025, "MEG 0151");
         // Other systems' MEG channels: fields in tesla (fT), gradients in
         // tesla per metre (fT/cm), whatever their coil.
         b.ChannelInfo(11, 1, 1.0f, 1.0f, 6001, "AX 001", {}, 112);
         b.ChannelInfo(12, 1, 1.0f, 1.0f, 6001, "GR 001", {}, 201);
         b.ChannelInfo(13, 3, 1.0f, 1.0f, 0, "STI 015", {}, 112);
       },
       13, {1e13, 1e15, 1e6, 1, 1e15, 1e15, 1e15, 100, 1.5e6, 1e15, 1e15, 1e13, 1, 600.5}},
      {"no sampling frequency",
       [](TFiffBuilder& b) {
         // With no sampling frequency tag, the last element is expected to be 1.
         b.NChan(1);
         b.ChannelInfo(1, 2, 1.0f, 1.0f, 1, "EEG 001");
       },
       1, {1e6, 1.0}},
      {"fewer channel records than channels",
       [](TFiffBuilder& b) {
         // Three channels but only two records, so the third factor is NaN.
         b.NChan(3).SFreq(1000.0f);
         b.ChannelInfo(1, 3, 1.0f, 1.0f, 0, "STI 001");
         b.ChannelInfo(2, 3, 2.0f, 1.0f, 0, "STI 002");
       },
       3, {1, 2, kNaN, 1000}},
      {"two channel sets: the first",
       [](TFiffBuilder& b) {
         b.NChan(2).SFreq(250.0f);
         b.ChannelInfo(1, 3, 1.0f, 1.0f, 0, "STI 001");
         b.ChannelInfo(2, 3, 2.0f, 1.0f, 0, "STI 002");
         // A second NChan starts a second channel set; its gains of 5 and 6 must not replace the
         // first set's gains of 1 and 2.
         b.NChan(2);
         b.ChannelInfo(1, 3, 5.0f, 1.0f, 0, "STI 001");
         b.ChannelInfo(2, 3, 6.0f, 1.0f, 0, "STI 002");
       },
       2, {1, 2, 250}},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    TFiffBuilder b;
    c.Measurement(b);
    // One buffer of 2 samples, far under the 300,000,000-byte limit, so there is a single output
    // named run1.mat.
    AddBuffers(b, c.Channels, {2});
    b.WriteTo(dir.File("run1.fif"));
    TProgressRecorder progress;
    ConvertWithMax(dir.File("run1.fif"), 300000000, progress);
    const TMatVar cal = MatVariable(dir.File("run1.mat"), "CalXRnge");
    EXPECT_EQ(cal.Dims, (std::vector<size_t>{1, c.Expected.size()})) << c.Name;
    ASSERT_EQ(cal.Values.size(), c.Expected.size()) << c.Name;
    for (size_t i = 0; i < c.Expected.size(); ++i) {
      if (std::isnan(c.Expected[i])) {
        EXPECT_TRUE(std::isnan(cal.Values[i])) << c.Name << ", element " << i;
      } else {
        EXPECT_DOUBLE_EQ(cal.Values[i], c.Expected[i]) << c.Name << ", element " << i;
      }
    }
    // raw_data keeps the stored samples unscaled; the factors go only into CalXRnge.
    EXPECT_EQ(MatVariable(dir.File("run1.mat"), "raw_data").Values, ExpectedSamples(c.Channels, 2)) << c.Name;
  }
}

// Big-endian bytes of values of one sample type.
std::vector<uint8_t> TypedBytes(int32_t type, const std::vector<double>& values) {
  std::vector<uint8_t> out;
  for (double v : values) {
    switch (type) {
      // The value is cast through a signed type first, so a negative value is written as its
      // two's-complement bits.
      case 3: TFiffBuilder::PutBE32(out, static_cast<uint32_t>(static_cast<int32_t>(v))); break;
      case 4: TFiffBuilder::PutBEFloat(out, static_cast<float>(v)); break;
      case 5: TFiffBuilder::PutBEDouble(out, v); break;
      // Every other type code is written as 16 bits, including 2 and 16, which the next test both
      // maps to MAT_C_INT16.
      default: TFiffBuilder::PutBE16(out, static_cast<uint16_t>(static_cast<int16_t>(v))); break;
    }
  }
  return out;
}

TEST(RawData, KeepsTheSampleTypeOfTheBuffers) {
  struct {
    int32_t Type;
    int Class;
    std::vector<double> First, Second;  // two buffers of 2 channels
  } cases[] = {
      {2, MAT_C_INT16, {1, -2, 300, -32768}, {32767, 0}},
      {16, MAT_C_INT16, {-1, 2, 12345, -300}, {7, 8}},
      {3, MAT_C_INT32, {70000, -70000, 2147483647, -2147483648.0}, {1, 0}},
      {4, MAT_C_SINGLE, {0.5, double(-1e-13f), double(3e20f), -0.0}, {1.25, 7}},
      {5, MAT_C_DOUBLE, {1e-300, -2.5, 1e300, 0.1}, {3, -4}},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    TFiffBuilder b;
    b.NChan(2).SFreq(100.0f);
    b.ChannelInfo(1, 2, 1.0f, 1.0f, 1, "EEG 001").ChannelInfo(2, 2, 1.0f, 1.0f, 1, "EEG 002");
    b.Tag(300, c.Type, TypedBytes(c.Type, c.First));
    b.Tag(300, c.Type, TypedBytes(c.Type, c.Second));
    b.WriteTo(dir.File("run1.fif"));
    TProgressRecorder progress;
    ConvertWithMax(dir.File("run1.fif"), 300000000, progress);
    const std::string mat = dir.File("run1.mat");
    EXPECT_TRUE(ElementsFillFile(mat)) << "type " << c.Type;
    const TMatVar raw = MatVariable(mat, "raw_data");
    EXPECT_EQ(raw.ClassType, c.Class) << "type " << c.Type;
    // 2 channels, with 4 values (2 samples) in the first buffer and 2 values (1 sample) in the
    // second, make a 2 × 3 matrix.
    EXPECT_EQ(raw.Dims, (std::vector<size_t>{2, 3})) << "type " << c.Type;
    std::vector<double> all = c.First;
    all.insert(all.end(), c.Second.begin(), c.Second.end());
    EXPECT_EQ(raw.Values, all) << "type " << c.Type;
    // 3 samples at 100 Hz last 0.03 s, and the first event reads "0.0"; the larger test below
    // gives 1600.0 for 1,600,000 samples at 1000 Hz.
    EXPECT_EQ(progress.Events.front(), "0.0");
  }
}

// A recording whose end a crashed copy cut off: the whole samples the file
// holds are converted, nothing invented, and the loss is said.
TEST(RawData, LastBufferCutShortGivesItsWholeSamplesAndAWarning) {
  TTempDir dir;
  TFiffBuilder b;
  AddChannels(b, 3, 100.0f);
  AddBuffers(b, 3, {4, 5});
  b.WriteTo(dir.File("cut.fif"));
  // Offset of the last buffer's tag: the file size, less the 16-byte tag header, less 5 samples ×
  // 3 channels × 2 bytes of data.
  const int64_t last_buffer = static_cast<int64_t>(b.Size()) - 16 - 5 * 3 * 2;
  // 8 bytes are 4 values. The last buffer keeps 22 of its 30 bytes, which is 3 whole samples plus
  // 2 stray values, so 5 − 3 = 2 samples are reported missing.
  std::filesystem::resize_file(dir.File("cut.fif"), b.Size() - 8);  // 1 1/3 samples of 3 channels lost
  TFiff fiff;
  ASSERT_NO_THROW(fiff.LoadFile(dir.File("cut.fif")));
  TMatWriter writer;
  const TRecordingIndex index(fiff);
  // TSettings{} and no progress recorder; the warnings are read from the conversion after Run
  // returns.
  TConversion conversion(fiff, index, writer, TSettings{});
  conversion.Run();
  EXPECT_EQ(conversion.Warnings().Texts(),
            std::vector<std::string>{dir.File("cut.fif") + ": the last data buffer (at byte " +
                                     std::to_string(last_buffer) +
                                     ") ends 8 bytes early: 2 samples of 3 channels are missing"});
  const TMatVar raw = MatVariable(dir.File("cut.mat"), "raw_data");
  // 4 samples from the first buffer plus the 3 whole samples left in the cut one.
  EXPECT_EQ(raw.Dims, (std::vector<size_t>{3, 7}));
  EXPECT_EQ(raw.Values, ExpectedSamples(3, 7));
  EXPECT_TRUE(ElementsFillFile(dir.File("cut.mat")));
}

TEST(RawData, RefusesBuffersItCannotStoreAndWritesNothing) {
  struct {
    const char* Name;
    std::function<void(TFiffBuilder&)> Build;
    const char* Reason;
  } cases[] = {
      {"mixed types",
       [](TFiffBuilder& b) {
         AddChannels(b, 1, 10.0f);
         AddBuffers(b, 1, {2});
         // A float buffer after a 16-bit one is refused rather than converted.
         b.FloatBuffer({1.0f, 2.0f});
       },
       "data type 4 while earlier buffers hold type 2"},
      {"type 7", [](TFiffBuilder& b) { AddChannels(b, 1, 10.0f); b.Tag(300, 7, std::vector<uint8_t>(8, 1)); },
       "data type 7"},
      {"channel count 0",
       [](TFiffBuilder& b) {
         b.NChan(0).SFreq(10.0f);
         b.ShortBuffer({1, 2});
       },
       "channel count of 0"},
      {"negative channel count",
       [](TFiffBuilder& b) {
         b.NChan(-3).SFreq(10.0f);
         b.ShortBuffer({1, 2});
       },
       "channel count of -3"},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    TFiffBuilder b;
    c.Build(b);
    b.WriteTo(dir.File("run1.fif"));
    TProgressRecorder progress;
    // The file is converted twice: once to check the "cannot convert <path>: " prefix, and once to
    // check the case's reason.
    EXPECT_THROW_MSG(ConvertWithMax(dir.File("run1.fif"), 300000000, progress), TFormatError,
                     "cannot convert " + dir.File("run1.fif") + ": ")
        << c.Name;
    EXPECT_THROW_MSG(ConvertWithMax(dir.File("run1.fif"), 300000000, progress), TFormatError, c.Reason) << c.Name;
    // The refusal must leave the folder holding only the input, with no partial MAT-file.
    EXPECT_EQ(ListFolder(dir.Path()), "run1.fif") << c.Name;
    EXPECT_TRUE(progress.Events.empty()) << c.Name;
  }
}

// One buffer of 1,600,000 samples (3,200,000 bytes, more than MatBuffer), read
// from memory and, in a file stretched past the in-memory limit, from disk.
TEST(RawData, BufferLargerThanMatBufferIsWrittenInPieces) {
  // One channel of 16-bit samples makes 3,200,000 bytes in a single buffer.
  constexpr int64_t kSamples = 1600000;
  for (const bool on_disk : {false, true}) {
    TTempDir dir;
    TFiffBuilder b;
    AddChannels(b, 1, 1000.0f);
    AddBuffers(b, 1, {kSamples});
    const std::string fif = dir.File("run1.fif");
    if (on_disk) {  // a sparse filler tag up to 500,000,001 bytes
      // The tag declares a length that ends it at byte 500,000,001 but carries no data;
      // resize_file then supplies the missing bytes as a sparse extension.
      b.RawTag(222, 0, static_cast<int32_t>(500000001 - b.Size() - 16), 0, {});
      b.WriteTo(fif);
      std::filesystem::resize_file(fif, 500000001);
    } else {
      b.WriteTo(fif);
    }
    TFiff fiff;
    ASSERT_NO_THROW(fiff.LoadFile(fif));
    // Only the stretched file goes past the in-memory limit, so only that case reads its tags from
    // disk.
    ASSERT_EQ(fiff.OnDisk(), on_disk);
    TMatWriter writer;
    TProgressRecorder progress;
    const std::vector<std::string> written = RunConversion(fiff, 300000000, writer, progress);
    ASSERT_EQ(written.size(), 1u);
    // A file read from disk gets the numbered name even as the only output.
    EXPECT_EQ(written[0], dir.File(on_disk ? "run1_01.mat" : "run1.mat"));
    EXPECT_TRUE(ElementsFillFile(written[0]));
    const TMatVar raw = MatVariable(written[0], "raw_data");
    EXPECT_EQ(raw.Dims, (std::vector<size_t>{1, kSamples})) << "on disk: " << on_disk;
    // EXPECT_TRUE on the comparison avoids printing 1.6 million values when it fails.
    EXPECT_TRUE(raw.Values == ExpectedSamples(1, kSamples)) << "on disk: " << on_disk;
    EXPECT_EQ(progress.Events.front(), "1600.0");
  }
}

// Buffers smaller than a piece of the copy share pieces: 60,000 buffers of 3
// samples of 3 channels (18 bytes, so pieces end inside a buffer and inside a
// sample's channels), then one buffer of several pieces; every sample comes
// in order.
TEST(RawData, SmallBuffersShareThePiecesOfTheCopy) {
  TTempDir dir;
  TFiffBuilder b;
  AddChannels(b, 3, 1000.0f);
  std::vector<int64_t> buffers(60000, 3);
  // 60,000 × 3 + 400,000 = 580,000 samples, which the checks below expect.
  buffers.push_back(400000);
  AddBuffers(b, 3, buffers);
  b.WriteTo(dir.File("run1.fif"));
  TProgressRecorder progress;
  const std::vector<std::string> written = ConvertWithMax(dir.File("run1.fif"), 300000000, progress);
  ASSERT_EQ(written.size(), 1u);
  const TMatVar raw = MatVariable(written[0], "raw_data");
  EXPECT_EQ(raw.Dims, (std::vector<size_t>{3, 580000}));
  EXPECT_TRUE(raw.Values == ExpectedSamples(3, 580000));
}

// The copy keeps its two threads on two processors while it runs; afterwards
// the calling thread (in the window, the thread of every later command) may
// again run on every processor it could before, whether the copy ended well
// or by a failed write. Each conversion runs on a thread of its own that
// starts with every processor of the machine, so what earlier tests did to
// this thread's processors cannot hide a fault.
TEST(RawData, TheCallersProcessorsAreGivenBackWhenTheCopyEnds) {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online < 2) GTEST_SKIP() << "one processor: the copy keeps no threads apart";
  cpu_set_t all;
  CPU_ZERO(&all);
  // The set covers every online processor, capped at CPU_SETSIZE so that CPU_SET stays in range.
  for (long c = 0; c < online && c < CPU_SETSIZE; ++c) CPU_SET(static_cast<int>(c), &all);
  for (const bool failing : {false, true}) {
    TTempDir dir;
    TFiffBuilder b;
    AddChannels(b, 2, 1000.0f);
    // 3,000,000 samples of 2 channels of 2 bytes make 12,000,000 bytes.
    AddBuffers(b, 2, {3000000});
    b.WriteTo(dir.File("run1.fif"));
    bool threw = false;
    size_t written = 0;
    cpu_set_t after;
    std::thread caller([&] {
      ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
      TFiff fiff;
      ASSERT_NO_THROW(fiff.LoadFile(dir.File("run1.fif")));
      TMatWriter writer(failing ? std::make_unique<TFailingOutput>(TFailingOutput::TFault::Write, 1, 6)
                                : std::unique_ptr<TOutputSink>(std::make_unique<TOutputFile>()));
      TProgressRecorder progress;
      try {
        written = RunConversion(fiff, 300000000, writer, progress).size();
      } catch (const TIoError&) {
        threw = true;
      }
      // Read on the caller thread itself, after the conversion has returned or thrown; a failing
      // ASSERT here leaves only the lambda.
      ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    });
    caller.join();
    EXPECT_EQ(threw, failing);
    EXPECT_EQ(written, failing ? 0u : 1u);
    // The set must match exactly: no processor lost and none added.
    EXPECT_TRUE(CPU_EQUAL(&all, &after)) << "failing: " << failing << ", processors before " << CPU_COUNT(&all)
                                         << ", after " << CPU_COUNT(&after);
  }
}

}  // namespace
}  // namespace quorvel

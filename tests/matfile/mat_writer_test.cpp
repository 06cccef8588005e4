// The MAT writer's bytes: the header and every kind of element, exactly;
// long names read back by libmatio and scipy; what it refuses to write.
#include "matfile/mat_writer.h"

#include <gtest/gtest.h>
#include <matio.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "matfile/mat_array.h"
#include "platform/error.h"
#include "support/expect_throw.h"
#include "support/mat_fixtures.h"
#include "support/mat_reader.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::ReadFileBytes;
using test::ReadMatFile;
using test::TBytes;
using test::TMatVar;
using test::TTempDir;
using test::WriteArray;

// Little-endian 32-bit words.
TBytes Words(std::initializer_list<int64_t> words) {
  // Each word's low 32 bits, lowest byte first, so 14 becomes 0E 00 00 00.
  TBytes out;
  for (int64_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  }
  return out;
}

// Values as the file stores them: little-endian, sizeof(T) bytes each.
template <typename T>
TBytes Le(std::initializer_list<T> values) {
  // Copies each value's bytes into a 64-bit integer and emits its sizeof(T) bytes, lowest first,
  // for value types of up to 8 bytes.
  TBytes out;
  for (T v : values) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    for (size_t i = 0; i < sizeof v; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return out;
}

TBytes Text(const std::string& s) { return TBytes(s.begin(), s.end()); }

// Characters as 16-bit code units.
TBytes Utf16(const std::string& s) {
  TBytes out;
  for (char c : s) {
    // Low byte first, then a zero high byte. "abc" gives 61 00 62 00 63 00, and the byte 0xE9
    // gives E9 00.
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

TBytes Zeros(size_t n) { return TBytes(n, 0); }

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Writes a MAT-file: the header, then whatever body writes.
std::string WriteMat(const TTempDir& dir, const std::function<void(TMatWriter&)>& body) {
  const std::string path = dir.File("out.mat");
  // A fixed clock keeps the header text the same whenever the test runs.
  static const TFixedClock clock = TFixedClock::AtLocal(2004, 10, 5, 9, 7, 3);
  TMatWriter writer;
  writer.SetClock(clock);
  TMatFileScope file(writer, path);
  body(writer);
  // Commit keeps the file, and the caller reads it back after this returns.
  file.Commit();
  return path;
}

// The 128 bytes of a header whose text is text.
TBytes Header(const std::string& text) {
  // Text beyond 116 bytes is cut. With the 50-character intro, the 24-character date and ", run ",
  // the 100-character identifier keeps only its first 36 characters.
  TBytes expected = Text(text.substr(0, 116));
  expected.resize(124, ' ');  // bytes 116..123 among the blanks
  // The version word 0x0100 stored low byte first, then the byte-order mark "IM" at byte 126.
  expected.insert(expected.end(), {0x00, 0x01, 'I', 'M'});
  return expected;
}

TEST(MatHeader, TextVersionAndEndianIndicator) {
  const std::string intro = "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: ";
  const std::string long_run(100, 'r');
  const TFixedClock october = TFixedClock::AtLocal(2004, 10, 5, 9, 7, 3);
  const struct {
    TFixedClock Now;
    std::string Run;
    std::string Text;
  } cases[] = {
      {october, "", intro + "Tue Oct 05 09:07:03 2004"},
      {TFixedClock::AtLocal(2023, 1, 1, 0, 0, 0), "", intro + "Sun Jan 01 00:00:00 2023"},
      {TFixedClock::AtLocal(1999, 12, 31, 23, 59, 59), "", intro + "Fri Dec 31 23:59:59 1999"},
      {october, "abc", intro + "Tue Oct 05 09:07:03 2004, run abc"},
      // A long identifier is cut at the end of the text: the version and the
      // byte-order mark stay where readers look for them.
      {october, long_run, intro + "Tue Oct 05 09:07:03 2004, run " + long_run},
  };
  // Each case writes a file with no elements, so the file is exactly its 128-byte header.
  for (const auto& c : cases) {
    TTempDir dir;
    const std::string path = dir.File("h.mat");
    TMatWriter writer;
    writer.SetClock(c.Now);
    writer.SetRunIdentifier(c.Run);
    TMatFileScope(writer, path).Commit();
    EXPECT_EQ(ReadFileBytes(path), Header(c.Text)) << c.Text;
  }
}

// 10 + 50 + 3 = 63 characters, the longest name accepted; one more character is refused below.
const std::string kName63 = "Condition_" + std::string(50, 'x') + "_63";

// A label for failures, the writing step, and the bytes expected after the header.
struct TElementCase {
  const char* Label;
  std::function<void(TMatWriter&)> Write;
  TBytes Expected;
};

// k % 251 keeps the values within 0..250, which fit UInt8, and gives a repeating pattern that a
// misplaced block would not match.
std::vector<double> Ramp(size_t n, double step) {
  std::vector<double> v(n);
  for (size_t k = 0; k < n; ++k) v[k] = static_cast<double>(k % 251) * step;
  return v;
}

// Ramp(n, 1) as single bytes, the form UInt8 values take in the file.
TBytes RampBytes(size_t n) {
  TBytes out(n);
  for (size_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(k % 251);
  return out;
}

// Ramp(n, step) as little-endian doubles.
TBytes RampDoubles(size_t n, double step) {
  TBytes out;
  for (const double v : Ramp(n, step)) {
    const TBytes b = Le<double>({v});
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// Each element's bytes as the file holds them: a numeric array has a 64-byte
// header in 2-D and 72 in 3-D, a named cell array 56 bytes and its cells, a
// cell string 72 bytes, a char variable 64 and its code units; a name of up
// to 8 characters takes 8 bytes, a longer one its length padded with zeros.
TEST(MatElements, ExactBytesOfEachKind) {
  // The size in each tag counts the bytes after it. A 2-D numeric array has 48 bytes of flags,
  // dimensions and 8-byte name, an 8-byte data tag, and its values padded to 8, so double 1x3
  // gives 48 + 8 + 24 = 80. A cell array has no data tag: 48 bytes, then the cells. Each cell is
  // an unnamed char element, so two eight-character cells of 64 bytes after their tags add 2 × 72
  // = 144.
  const TElementCase cases[] = {
      {"double 1x3, 8-character name",
       [](TMatWriter& w) { WriteArray(w, TMatClass::Double, "CalXRnge", {.Rows = 1, .Columns = 3}, {1.5, -2, 1e300}); },
       Cat({Words({14, 80, 6, 8, 6, 0, 5, 8, 1, 3, 1, 8}), Text("CalXRnge"), Words({9, 24}),
            Le<double>({1.5, -2, 1e300})})},
      {"double 2x3, columns first",
       [](TMatWriter& w) { WriteArray(w, TMatClass::Double, "ChInform", {.Rows = 2, .Columns = 3}, {1, 2, 3, 4, 5, 6}); },
       Cat({Words({14, 104, 6, 8, 6, 0, 5, 8, 2, 3, 1, 8}), Text("ChInform"), Words({9, 48}),
            Le<double>({1, 2, 3, 4, 5, 6})})},
      {"int16 1x5, short name padded with _",
       [](TMatWriter& w) {
         // Five int16 values take 10 bytes, padded with 6 zeros to 16, so 48 + 8 + 16 = 72. The
         // data tag still says 10.
         WriteArray(w, TMatClass::Int16, "raw", {.Rows = 1, .Columns = 5}, {1, -2, 300, -32768, 32767});
       },
       Cat({Words({14, 72, 6, 8, 10, 0, 5, 8, 1, 5, 1, 8}), Text("raw_____"), Words({3, 10}),
            Le<int16_t>({1, -2, 300, -32768, 32767}), Zeros(6)})},
      {"int16 306x1001",
       [](TMatWriter& w) {
         // 306 × 1001 = 306306 values, 612612 bytes, padded by 4 to 612616. All the values are
         // zero, so one Zeros covers both the values and the padding.
         WriteArray(w, TMatClass::Int16, "raw_data", {.Rows = 306, .Columns = 1001}, std::vector<double>(306306));
       },
       Cat({Words({14, 56 + 612616, 6, 8, 10, 0, 5, 8, 306, 1001, 1, 8}), Text("raw_data"), Words({3, 612612}),
            Zeros(612616)})},
      {"int32 1x3",
       [](TMatWriter& w) { WriteArray(w, TMatClass::Int32, "raw_data", {.Rows = 1, .Columns = 3}, {7, -70000, 2147483647}); },
       Cat({Words({14, 72, 6, 8, 12, 0, 5, 8, 1, 3, 1, 8}), Text("raw_data"), Words({5, 12}),
            Le<int32_t>({7, -70000, 2147483647}), Zeros(4)})},
      {"single 1x3",
       [](TMatWriter& w) { WriteArray(w, TMatClass::Single, "raw_data", {.Rows = 1, .Columns = 3}, {0.5, -1e-13, 3e20}); },
       Cat({Words({14, 72, 6, 8, 7, 0, 5, 8, 1, 3, 1, 8}), Text("raw_data"), Words({7, 12}),
            Le<float>({0.5f, -1e-13f, 3e20f}), Zeros(4)})},
      {"uint8 2x3",
       [](TMatWriter& w) { WriteArray(w, TMatClass::UInt8, "Mask", {.Rows = 2, .Columns = 3}, {0, 1, 2, 3, 254, 255}); },
       Cat({Words({14, 64, 6, 8, 9, 0, 5, 8, 2, 3, 1, 8}), Text("Mask____"), Words({2, 6}), {0, 1, 2, 3, 254, 255},
            Zeros(2)})},
      {"uint8 256x256x3",
       [](TMatWriter& w) {
         // Three dimensions take an 8-byte tag and 12 bytes padded by a zero word, 24 in all. That
         // is 8 more than two dimensions take, so 64 bytes come before the data. The 256 × 256 × 3
         // = 196608 bytes need no padding.
         WriteArray(w, TMatClass::UInt8, "Volume3D", {.Rows = 256, .Columns = 256, .Pages = 3}, Ramp(196608, 1));
       },
       Cat({Words({14, 64 + 196608, 6, 8, 9, 0, 5, 12, 256, 256, 3, 0, 1, 8}), Text("Volume3D"), Words({2, 196608}),
            RampBytes(196608)})},
      {"uint8 3x1x1 rounds up to 8",
       [](TMatWriter& w) { WriteArray(w, TMatClass::UInt8, "Vol", {.Rows = 3, .Columns = 1, .Pages = 1}, {1, 2, 3}); },
       Cat({Words({14, 72, 6, 8, 9, 0, 5, 12, 3, 1, 1, 0, 1, 8}), Text("Vol_____"), Words({2, 3}), {1, 2, 3},
            Zeros(5)})},
      {"double 3x2x4",
       [](TMatWriter& w) {
         // 24 doubles of 8 bytes give 192 data bytes after those 64.
         WriteArray(w, TMatClass::Double, "slice2MR", {.Rows = 3, .Columns = 2, .Pages = 4}, Ramp(24, 0.5));
       },
       Cat({Words({14, 64 + 192, 6, 8, 6, 0, 5, 12, 3, 2, 4, 0, 1, 8}), Text("slice2MR"), Words({9, 192}),
            RampDoubles(24, 0.5)})},
      {"double 3-D, 9-character name whole, zero-padded",
       [](TMatWriter& w) {
         // A name longer than 8 characters is stored at its own length and padded with zeros, not
         // '_'. Here that is 9 bytes plus 7 zeros, giving 16 + 24 + 24 + 8 + 48 = 120.
         WriteArray(w, TMatClass::Double, "slice2MRI", {.Rows = 3, .Columns = 2, .Pages = 1}, Ramp(6, 2));
       },
       Cat({Words({14, 120, 6, 8, 6, 0, 5, 12, 3, 2, 1, 0, 1, 9}), Text("slice2MRI"), Zeros(7), Words({9, 48}),
            RampDoubles(6, 2)})},
      {"double 1x1, 16-character name needs no padding",
       [](TMatWriter& w) { WriteArray(w, TMatClass::Double, "HeadToMriMatrix1", {.Rows = 1, .Columns = 1}, {2.5}); },
       Cat({Words({14, 72, 6, 8, 6, 0, 5, 8, 1, 1, 1, 16}), Text("HeadToMriMatrix1"), Words({9, 8}), Le<double>({2.5})})},
      {"char variable with a 63-character name",
       [](TMatWriter& w) { w.WriteText(kName63, "abc"); },
       Cat({Words({14, 120, 6, 8, 4, 0, 5, 8, 1, 3, 1, 63}), Text(kName63), Zeros(1), Words({4, 6}), Utf16("abc"),
            Zeros(2)})},
      {"empty cell row",
       [](TMatWriter& w) { w.WriteTextCells("BadChanl", {}, TMatWriter::TCellText::EightCharacters); },
       Cat({Words({14, 48, 6, 8, 1, 0, 5, 8, 1, 0, 1, 8}), Text("BadChanl")})},
      {"cells of eight characters, padded with blanks or cut",
       [](TMatWriter& w) { w.WriteTextCells("Chan", {"abc", "MEG 011345"}, TMatWriter::TCellText::EightCharacters); },
       Cat({Words({14, 48 + 144, 6, 8, 1, 0, 5, 8, 1, 2, 1, 8}), Text("Chan____"),
            Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 8, 1, 0, 4, 16}), Utf16("abc     "),
            Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 8, 1, 0, 4, 16}), Utf16("MEG 0113")})},
      {"whole cells under a 12-character name",
       [](TMatWriter& w) { w.WriteTextCells("ChannelNames", {"MEG 011345", ""}, TMatWriter::TCellText::Whole); },
       Cat({Words({14, 192, 6, 8, 1, 0, 5, 8, 1, 2, 1, 12}), Text("ChannelNames"), Zeros(4),
            Words({14, 72, 6, 8, 4, 0, 5, 8, 1, 10, 1, 0, 4, 20}), Utf16("MEG 011345"), Zeros(4),
            Words({14, 48, 6, 8, 4, 0, 5, 8, 1, 0, 1, 0, 4, 0})})},
      {"empty char variable",
       [](TMatWriter& w) { w.WriteText("ExamDate", ""); },
       Cat({Words({14, 56, 6, 8, 4, 0, 5, 8, 1, 0, 1, 8}), Text("ExamDate"), Words({4, 0})})},
      {"char variable of 3",
       [](TMatWriter& w) { w.WriteText("Examinee", "abc"); },
       Cat({Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 3, 1, 8}), Text("Examinee"), Words({4, 6}), Utf16("abc"), Zeros(2)})},
      {"char variable of 4",
       [](TMatWriter& w) { w.WriteText("Examinee", "abcd"); },
       Cat({Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 4, 1, 8}), Text("Examinee"), Words({4, 8}), Utf16("abcd")})},
      {"char variable with a short name padded with _",
       [](TMatWriter& w) { w.WriteText("Date", "a"); },
       Cat({Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 1, 1, 8}), Text("Date____"), Words({4, 2}), Utf16("a"), Zeros(6)})},
      {"char variable made in pieces as it is written",
       [](TMatWriter& w) {
         // The 5 declared characters match "ab" + "" + "cde", and the empty piece adds nothing.
         // The 10 bytes are padded by 6 to 16.
         w.WriteText("Manifest", 5, [](const TMatWriter::TTextSink& out) {
           for (const char* piece : {"ab", "", "cde"}) out(piece);
         });
       },
       Cat({Words({14, 72, 6, 8, 4, 0, 5, 8, 1, 5, 1, 8}), Text("Manifest"), Words({4, 10}), Utf16("abcde"),
            Zeros(6)})},
      {"8-bit characters become Latin-1 code units",
       [](TMatWriter& w) { w.WriteText("Examinee", "\xE9t\xE9"); },
       Cat({Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 3, 1, 8}), Text("Examinee"), Words({4, 6}),
            {0xE9, 0, 't', 0, 0xE9, 0, 0, 0}})},
  };
  // Each case gets its own directory, because WriteMat always writes out.mat.
  for (const auto& c : cases) {
    TTempDir dir;
    const TBytes file = ReadFileBytes(WriteMat(dir, c.Write));
    ASSERT_GE(file.size(), 128u) << c.Label;
    // Only the bytes after the 128-byte header are compared here; the header is checked by its own
    // test.
    EXPECT_EQ(TBytes(file.begin() + 128, file.end()), c.Expected) << c.Label;
  }
}

// One file of every kind of variable, names short, of exactly 8, and long.
std::string WriteEveryKind(const TTempDir& dir) {
  // Names shorter than 8 ("raw", "raw_f32"), exactly 8, and longer (9, 14, 16 and 63 characters),
  // across every kind of variable and both cell forms.
  return WriteMat(dir, [](TMatWriter& w) {
    WriteArray(w, TMatClass::Double, "ChInform", {.Rows = 2, .Columns = 3}, {1.5, -2, 3, 4, 5, 6e10});
    WriteArray(w, TMatClass::Int16, "raw", {.Rows = 1, .Columns = 5}, {1, -2, 300, -32768, 32767});
    WriteArray(w, TMatClass::Int32, "raw_data_int32", {.Rows = 1, .Columns = 3}, {7, -70000, 2147483647});
    WriteArray(w, TMatClass::Single, "raw_f32", {.Rows = 3, .Columns = 1}, {0.5, -0.25, 1024});
    WriteArray(w, TMatClass::UInt8, "Volume3D", {.Rows = 3, .Columns = 2, .Pages = 2},
               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255});
    WriteArray(w, TMatClass::Double, "slice2MRI", {.Rows = 2, .Columns = 1, .Pages = 2}, {1, 2, 3, 4});
    WriteArray(w, TMatClass::Double, kName63, {.Rows = 1, .Columns = 2}, {-1, 1});
    w.WriteTextCells("ChanName", {"MEG 0113", "EEG"}, TMatWriter::TCellText::EightCharacters);
    w.WriteTextCells("ConditionNames", {"left visual", "", "auditory"}, TMatWriter::TCellText::Whole);
    w.WriteTextCells("BadChanl", {}, TMatWriter::TCellText::EightCharacters);
    w.WriteText("ExamDate", "2004/10/05");
    w.WriteText("Examinee", "");
    w.WriteText("ExamineeFullName", "Ann Smith");
  });
}

TEST(MatElements, EveryKindReadsBackThroughLibmatioWithLongNamesWhole) {
  TTempDir dir;
  const std::vector<TMatVar> vars = ReadMatFile(WriteEveryKind(dir));
  const struct {
    std::string Name;
    int Class;
    std::vector<size_t> Dims;
    std::vector<double> Values;
  } expected[] = {
      {"ChInform", MAT_C_DOUBLE, {2, 3}, {1.5, -2, 3, 4, 5, 6e10}},
      {"raw_____", MAT_C_INT16, {1, 5}, {1, -2, 300, -32768, 32767}},
      {"raw_data_int32", MAT_C_INT32, {1, 3}, {7, -70000, 2147483647}},
      {"raw_f32_", MAT_C_SINGLE, {3, 1}, {0.5, -0.25, 1024}},
      {"Volume3D", MAT_C_UINT8, {3, 2, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255}},
      {"slice2MRI", MAT_C_DOUBLE, {2, 1, 2}, {1, 2, 3, 4}},
      {kName63, MAT_C_DOUBLE, {1, 2}, {-1, 1}},
      {"ChanName", MAT_C_CELL, {1, 2}, {}},
      {"ConditionNames", MAT_C_CELL, {1, 3}, {}},
      {"BadChanl", MAT_C_CELL, {1, 0}, {}},
      {"ExamDate", MAT_C_CHAR, {1, 10}, {}},
      {"Examinee", MAT_C_CHAR, {1, 0}, {}},
      {"ExamineeFullName", MAT_C_CHAR, {1, 9}, {}},
  };
  ASSERT_EQ(vars.size(), std::size(expected)) << test::VarNames(vars);
  for (size_t i = 0; i < vars.size(); ++i) {
    // Short names read back with their '_' padding, so "raw" comes back as "raw_____". Longer
    // names come back whole.
    EXPECT_EQ(vars[i].Name, expected[i].Name);
    EXPECT_EQ(vars[i].ClassType, expected[i].Class) << expected[i].Name;
    EXPECT_EQ(vars[i].Dims, expected[i].Dims) << expected[i].Name;
    EXPECT_EQ(vars[i].Values, expected[i].Values) << expected[i].Name;
  }
  // Index 7 is ChanName, stored in eight-character form, so "EEG" comes back padded with blanks.
  // Index 8, in whole form, keeps its empty cell.
  EXPECT_EQ(vars[7].Cells, (std::vector<std::string>{"MEG 0113", "EEG     "}));
  EXPECT_EQ(vars[8].Cells, (std::vector<std::string>{"left visual", "", "auditory"}));
  // Indexes 10 and 12 are the two char variables that are not empty.
  EXPECT_EQ(vars[10].Text, "2004/10/05");
  EXPECT_EQ(vars[12].Text, "Ann Smith");
}

// scipy describes every variable of a MAT-file as one line: name, shape,
// class, values (numbers in file order, texts joined by "|").
constexpr const char* kScipyDescription = R"(
import sys
import scipy.io
path = sys.argv[1]
contents = scipy.io.loadmat(path, chars_as_strings=False)
def text(a):
    return "".join(str(s) for s in a.flat)
for name, _, cls in scipy.io.whosmat(path):
    value = contents[name]
    shape = value.shape
    if cls == "cell":
        shown = "|".join(text(cell) for cell in value.flat)
    elif cls == "char":
        shown = text(value)
    else:
        shown = " ".join("%.10g" % v for v in value.flatten(order="F"))
    print(name, "x".join(str(d) for d in shape), cls, shown)
)";

// The output of a command and its exit status.
std::string RunCommand(const std::string& command, int& status) {
  // popen runs the command through the shell, and fread collects its output until the stream ends.
  // pclose returns the wait status, which is 0 only when the command exits normally with code 0.
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  // A failed popen reports status -1 and empty output.
  if (pipe == nullptr) {
    status = -1;
    return output;
  }
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
  status = pclose(pipe);
  return output;
}

// scipy (python3-scipy) is a required test dependency: without it this test
// fails with python's message.
TEST(MatElements, EveryKindReadsBackThroughScipyWithLongNamesWhole) {
  TTempDir dir;
  const std::string path = WriteEveryKind(dir);
  std::ofstream(dir.File("describe.py")) << kScipyDescription;
  int status = 0;
  // The arguments are single-quoted for the shell, and 2>&1 brings python's error text into the
  // output shown when the status check fails.
  const std::string output =
      RunCommand("/usr/bin/python3 '" + dir.File("describe.py") + "' '" + path + "' 2>&1", status);
  EXPECT_EQ(status, 0) << output;
  // Numbers appear in file order, columns first, so Volume3D lists its 12 values as they were
  // written. Eight-character cells keep their blanks.
  EXPECT_EQ(output,
            "ChInform 2x3 double 1.5 -2 3 4 5 6e+10\n"
            "raw_____ 1x5 int16 1 -2 300 -32768 32767\n"
            "raw_data_int32 1x3 int32 7 -70000 2147483647\n"
            "raw_f32_ 3x1 single 0.5 -0.25 1024\n"
            "Volume3D 3x2x2 uint8 0 1 2 3 4 5 6 7 8 9 10 255\n"
            "slice2MRI 2x1x2 double 1 2 3 4\n" +
                kName63 + " 1x2 double -1 1\n" +
                "ChanName 1x2 cell MEG 0113|EEG     \n"
                "ConditionNames 1x3 cell left visual||auditory\n"
                "BadChanl 1x0 cell \n"
                "ExamDate 1x10 char 2004/10/05\n"
                "Examinee 1x0 char \n"
                "ExamineeFullName 1x9 char Ann Smith\n");
}

// --- what the writer refuses ------------------------------------------------

struct TRefusalCase {
  // One refused write. Name is passed to Write, and Says is the part of the message that gives the
  // reason.
  const char* Label;
  std::string Name;
  std::function<void(TMatWriter&, const std::string&)> Write;
  std::string Says;
};

// Only constructs the array and puts no value, so any refusal comes from the constructor.
void Numeric(TMatWriter& w, const std::string& name, TMatClass cls, const TMatDims& dims) {
  TMatArray array(w, cls, name, dims);
}

// Refused before a byte of the element is written, naming the variable and
// the file; the file is dropped.
TEST(MatElements, RefusedNamingVariableAndFileBeforeAnyByte) {
  // name64 has 64 characters, one more than the longest name accepted.
  const std::string name64 = kName63 + "4";
  const std::string too_long = "a name may have at most 63 characters";
  const std::string negative = "a dimension is negative";
  const std::string too_big = "do not fit a MAT-file element";
  const TRefusalCase cases[] = {
      {"64-character name, numeric", name64,
       [](TMatWriter& w, const std::string& n) { Numeric(w, n, TMatClass::Double, {.Rows = 1, .Columns = 1}); },
       too_long},
      {"64-character name, text", name64, [](TMatWriter& w, const std::string& n) { w.WriteText(n, "abc"); }, too_long},
      {"64-character name, cells", name64,
       [](TMatWriter& w, const std::string& n) { w.WriteTextCells(n, {"a"}, TMatWriter::TCellText::Whole); },
       too_long},
      {"negative rows", "BadChanl",
       [](TMatWriter& w, const std::string& n) { Numeric(w, n, TMatClass::Double, {.Rows = -1, .Columns = 1}); },
       negative},
      {"negative columns", "ChInform",
       [](TMatWriter& w, const std::string& n) { Numeric(w, n, TMatClass::Int16, {.Rows = 2, .Columns = -3}); },
       negative},
      {"negative pages", "Volume3D",
       [](TMatWriter& w, const std::string& n) {
         Numeric(w, n, TMatClass::UInt8, {.Rows = 2, .Columns = 2, .Pages = -1});
       },
       negative},
      {"2^31 bytes of doubles", "PtntlMtx",
       [](TMatWriter& w, const std::string& n) {
         // 16384 × 16384 = 2^28 doubles, or 2^31 bytes, which is more than the 2^31 - 8 that a
         // size word allows.
         Numeric(w, n, TMatClass::Double, {.Rows = 16384, .Columns = 16384});
       },
       too_big},
      {"one byte past the largest element", "raw_data",
       [](TMatWriter& w, const std::string& n) {
         // 2^31 - 63 value bytes pad to 2^31 - 56. With the 56 bytes before the data, the element
         // is 2^31 bytes after its tag, one value more than the largest accepted below.
         Numeric(w, n, TMatClass::UInt8, {.Rows = 1, .Columns = 2147483585});
       },
       too_big},
      // Products of dimensions that pass 64 bits must not wrap round to a
      // small size: 2^30 x 2^30 x 16 bytes, and 2^30 x 2^30 x 2 doubles.
      {"uint8 values past 64 bits", "Volume3D",
       [](TMatWriter& w, const std::string& n) {
         // 2^30 × 2^30 × 16 bytes is 2^64, which wraps round to 0 in 64-bit arithmetic.
         Numeric(w, n, TMatClass::UInt8, {.Rows = 1 << 30, .Columns = 1 << 30, .Pages = 16});
       },
       too_big},
      {"double bytes past 64 bits", "slice2MR",
       [](TMatWriter& w, const std::string& n) {
         // 2^61 doubles of 8 bytes each, which is again 2^64 bytes.
         Numeric(w, n, TMatClass::Double, {.Rows = 1 << 30, .Columns = 1 << 30, .Pages = 2});
       },
       too_big},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    const std::string path = dir.File("refused.mat");
    std::vector<size_t> writes;
    // The recording output lists the size of each write, so it shows whether any byte of the
    // element went out.
    TMatWriter writer(std::make_unique<test::TRecordingOutput>(writes));
    {
      TMatFileScope file(writer, path);
      // The write is tried twice, so that each check matches one part of the message: first the
      // variable and the file, then the reason.
      EXPECT_THROW_MSG(c.Write(writer, c.Name), TFormatError,
                       "cannot write variable " + c.Name + " to " + path + ": ");
      EXPECT_THROW_MSG(c.Write(writer, c.Name), TFormatError, c.Says);
      // Only the 128-byte header has been written, in one write, even after two refusals.
      EXPECT_EQ(writes, std::vector<size_t>{128}) << c.Label;
    }
    // The scope ends without Commit and leaves no file in the folder.
    EXPECT_EQ(test::ListFolder(dir.Path()), "") << c.Label;
  }
}

// A text made in pieces that are not the characters it declared leaves no
// file: its size words would not hold.
TEST(MatElements, TextInPiecesOfAnotherLengthIsRefused) {
  // 2 and 4 lie either side of the 3 characters written, covering both too few and too many.
  for (const int32_t declared : {2, 4}) {
    TTempDir dir;
    const std::string path = dir.File("manifest.mat");
    TMatWriter writer;
    {
      TMatFileScope file(writer, path);
      EXPECT_THROW_MSG(writer.WriteText("Manifest", declared, [](const TMatWriter::TTextSink& out) { out("abc"); }),
                       TError,
                       "cannot write variable Manifest to " + path + ": 3 characters written where " +
                           std::to_string(declared) + " were declared");
    }
    EXPECT_EQ(test::ListFolder(dir.Path()), "") << declared;
  }
}

// The largest element a 32-bit size word describes is written.
TEST(MatElements, TheLargestElementIsAccepted) {
  TTempDir dir;
  const std::string path = dir.File("largest.mat");
  TMatWriter writer;
  TMatFileScope file(writer, path);
  // 56 bytes of header after the tag and 2^31 - 64 data bytes: 2^31 - 8.
  TMatArray largest(writer, TMatClass::UInt8, "raw_data", {.Rows = 1, .Columns = 2147483584});
  // The file is committed with no values put. It holds the header and the element's first 64
  // bytes, up to and including the data tag.
  file.Commit();
  const TBytes bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 128u + 64u);
  EXPECT_EQ(TBytes(bytes.begin() + 128, bytes.begin() + 136), Words({14, 2147483640}));
  // The data tag's count of 2147483584 is the last word in the file.
  EXPECT_EQ(TBytes(bytes.end() - 8, bytes.end()), Words({2, 2147483584}));
}

}  // namespace
}  // namespace quorvel

#include "matfile/mat_writer.h"

#include <gtest/gtest.h>
#include <matio.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/mat_reader.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::ReadMatFile;
using test::TMatVar;
using test::TTempDir;

using TBytes = std::vector<uint8_t>;

// Little-endian 32-bit words.
TBytes Words(std::initializer_list<int32_t> words) {
  TBytes out;
  for (int32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  }
  return out;
}

TBytes Text(const std::string& s) { return TBytes(s.begin(), s.end()); }

// Characters as 16-bit code units.
TBytes Utf16(const std::string& s) {
  TBytes out;
  for (char c : s) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TBytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

std::tm Moment(int year, int month, int day, int wday, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_wday = wday;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

// Writes a MAT-file through TForm2: the header, then whatever body writes.
std::string WriteMat(const TTempDir& dir, const std::function<void(TForm2&)>& body) {
  const std::string path = dir.File("out.mat");
  TForm2 form2;
  form2.Now = [] { return Moment(2004, 10, 5, 2, 9, 7, 3); };
  form2.CreateOutput(path);
  form2.WriteMatHeader();
  body(form2);
  form2.CloseOutput();
  return path;
}

TEST(MatHeader, TextVersionAndEndianIndicator) {
  struct {
    std::tm Now;
    const char* Date;
  } cases[] = {
      {Moment(2004, 10, 5, 2, 9, 7, 3), "Tue Oct 05 09:07:03 2004"},
      {Moment(2023, 1, 1, 0, 0, 0, 0), "Sun Jan 01 00:00:00 2023"},
      {Moment(1999, 12, 31, 6, 23, 59, 59), "Sat Dec 31 23:59:59 1999"},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    const std::string path = dir.File("h.mat");
    TForm2 form2;
    form2.Now = [&] { return c.Now; };
    form2.CreateOutput(path);
    form2.WriteMatHeader();
    form2.CloseOutput();
    TBytes expected = Text(std::string("MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: ") + c.Date);
    expected.resize(124, ' ');  // bytes 116..123 among the blanks
    expected.insert(expected.end(), {0x00, 0x01, 'I', 'M'});
    EXPECT_EQ(ReadBytes(path), expected) << c.Date;
  }
}

struct TElementCase {
  const char* Name;
  std::function<void(TForm2&)> Write;
  TBytes Expected;
};

TEST(MatElements, ExactBytesOfEachKind) {
  const TElementCase cases[] = {
      {"double 1x3, 8-character name", [](TForm2& f) { f.BeginDoubleMatrix("CalXRnge", 3, 1); },
       Cat({Words({14, 80, 6, 8, 6, 0, 5, 8, 1, 3, 1, 8}), Text("CalXRnge"), Words({9, 24})})},
      {"double 2x3, columns first", [](TForm2& f) { f.BeginDoubleMatrix("ChInform", 3, 2); },
       Cat({Words({14, 104, 6, 8, 6, 0, 5, 8, 2, 3, 1, 8}), Text("ChInform"), Words({9, 48})})},
      {"int16 1x5, short name padded", [](TForm2& f) { f.BeginInt16Matrix("raw", 5, 1); },
       Cat({Words({14, 72, 6, 8, 10, 0, 5, 8, 1, 5, 1, 8}), Text("raw_____"), Words({3, 10})})},
      {"int16 306x1001", [](TForm2& f) { f.BeginInt16Matrix("raw_data", 1001, 306); },
       Cat({Words({14, 56 + 612616, 6, 8, 10, 0, 5, 8, 306, 1001, 1, 8}), Text("raw_data"),
            Words({3, 612612})})},
      {"int32 1x3", [](TForm2& f) { f.BeginInt32Matrix("raw_data", 3, 1); },
       Cat({Words({14, 72, 6, 8, 12, 0, 5, 8, 1, 3, 1, 8}), Text("raw_data"), Words({5, 12})})},
      {"single 1x3", [](TForm2& f) { f.BeginSingleMatrix("raw_data", 3, 1); },
       Cat({Words({14, 72, 6, 8, 7, 0, 5, 8, 1, 3, 1, 8}), Text("raw_data"), Words({7, 12})})},
      {"uint8 256x256x3", [](TForm2& f) { f.BeginUInt8Array3D("Volume3D", 256, 256, 3); },
       Cat({Words({14, 64 + 196608, 6, 8, 9, 0, 5, 12, 256, 256, 3, 0, 1, 8}), Text("Volume3D"),
            Words({2, 196608})})},
      {"uint8 3x1x1 rounds up to 8", [](TForm2& f) { f.BeginUInt8Array3D("Vol", 1, 3, 1); },
       Cat({Words({14, 72, 6, 8, 9, 0, 5, 12, 3, 1, 1, 0, 1, 8}), Text("Vol_____"), Words({2, 3})})},
      {"double 3-D, long name cut", [](TForm2& f) { f.BeginDoubleArray3D("slice2MRI", 2, 3, 4); },
       Cat({Words({14, 64 + 192, 6, 8, 6, 0, 5, 12, 3, 2, 4, 0, 1, 8}), Text("slice2MR"), Words({9, 192})})},
      {"empty cell column", [](TForm2& f) { f.BeginCellColumn("BadChanl", 0); },
       Cat({Words({14, 48, 6, 8, 1, 0, 5, 8, 1, 0, 1, 8}), Text("BadChanl")})},
      {"cell column of 2", [](TForm2& f) { f.BeginCellColumn("Chan", 2); },
       Cat({Words({14, 48 + 144, 6, 8, 1, 0, 5, 8, 1, 2, 1, 8}), Text("Chan____")})},
      {"cell string of 3 characters", [](TForm2& f) { f.WriteCellString("abc"); },
       Cat({Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 8, 1, 0, 4, 16}), Utf16("abc     ")})},
      {"cell string of 10 characters", [](TForm2& f) { f.WriteCellString("MEG 011345"); },
       Cat({Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 8, 1, 0, 4, 16}), Utf16("MEG 0113")})},
      {"empty char variable", [](TForm2& f) { f.WriteCharVariable("ExamDate", ""); },
       Cat({Words({14, 56, 6, 8, 4, 0, 5, 8, 1, 0, 1, 8}), Text("ExamDate"), Words({4, 0})})},
      {"char variable of 3", [](TForm2& f) { f.WriteCharVariable("Examinee", "abc"); },
       Cat({Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 3, 1, 8}), Text("Examinee"), Words({4, 6}), Utf16("abc"),
            {0, 0}})},
      {"char variable of 4", [](TForm2& f) { f.WriteCharVariable("Examinee", "abcd"); },
       Cat({Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 4, 1, 8}), Text("Examinee"), Words({4, 8}), Utf16("abcd")})},
      {"8-bit characters become Latin-1 code units", [](TForm2& f) { f.WriteCharVariable("Examinee", "\xE9t\xE9"); },
       Cat({Words({14, 64, 6, 8, 4, 0, 5, 8, 1, 3, 1, 8}), Text("Examinee"), Words({4, 6}),
            {0xE9, 0, 't', 0, 0xE9, 0, 0, 0}})},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    const TBytes file = ReadBytes(WriteMat(dir, c.Write));
    ASSERT_GE(file.size(), 128u) << c.Name;
    EXPECT_EQ(TBytes(file.begin() + 128, file.end()), c.Expected) << c.Name;
  }
}

// Data blocks in MatBuffer, little-endian, written after their Begin call.
template <typename T>
void WriteData(TForm2& f, const std::vector<T>& values) {
  std::memcpy(f.MatBuffer.data(), values.data(), values.size() * sizeof(T));
  f.WriteBuffer(values.size() * sizeof(T));
  f.WriteZeros(TForm2::PaddingFor(values.size() * sizeof(T)));
}

TEST(MatElements, ReadBackThroughLibmatio) {
  TTempDir dir;
  const std::string path = WriteMat(dir, [](TForm2& f) {
    f.BeginDoubleMatrix("ChInform", 3, 2);
    WriteData<double>(f, {1.5, -2, 3, 4, 5, 6e10});
    f.BeginInt16Matrix("raw", 5, 1);
    WriteData<int16_t>(f, {1, -2, 300, -32768, 32767});
    f.BeginInt32Matrix("raw_i32", 3, 1);
    WriteData<int32_t>(f, {7, -70000, 2147483647});
    f.BeginSingleMatrix("raw_f32", 1, 3);
    WriteData<float>(f, {0.5f, -1e-13f, 3e20f});
    f.BeginUInt8Array3D("Volume3D", 2, 3, 2);
    WriteData<uint8_t>(f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255});
    f.BeginDoubleArray3D("slice2MRI", 1, 2, 2);
    WriteData<double>(f, {1, 2, 3, 4});
    f.BeginCellColumn("ChanName", 2);
    f.WriteCellString("MEG 0113");
    f.WriteCellString("EEG");
    f.BeginCellColumn("BadChanl", 0);
    f.WriteCharVariable("ExamDate", "2004/10/05");
    f.WriteCharVariable("Examinee", "");
  });
  const std::vector<TMatVar> vars = ReadMatFile(path);
  struct {
    const char* Name;
    int Class;
    std::vector<size_t> Dims;
    std::vector<double> Values;
  } expected[] = {
      {"ChInform", MAT_C_DOUBLE, {2, 3}, {1.5, -2, 3, 4, 5, 6e10}},
      {"raw_____", MAT_C_INT16, {1, 5}, {1, -2, 300, -32768, 32767}},
      {"raw_i32_", MAT_C_INT32, {1, 3}, {7, -70000, 2147483647}},
      {"raw_f32_", MAT_C_SINGLE, {3, 1}, {0.5, double(-1e-13f), double(3e20f)}},
      {"Volume3D", MAT_C_UINT8, {3, 2, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255}},
      {"slice2MR", MAT_C_DOUBLE, {2, 1, 2}, {1, 2, 3, 4}},
      {"ChanName", MAT_C_CELL, {1, 2}, {}},
      {"BadChanl", MAT_C_CELL, {1, 0}, {}},
      {"ExamDate", MAT_C_CHAR, {1, 10}, {}},
      {"Examinee", MAT_C_CHAR, {1, 0}, {}},
  };
  ASSERT_EQ(vars.size(), std::size(expected)) << test::VarNames(vars);
  for (size_t i = 0; i < vars.size(); ++i) {
    EXPECT_EQ(vars[i].Name, expected[i].Name);
    EXPECT_EQ(vars[i].ClassType, expected[i].Class) << expected[i].Name;
    EXPECT_EQ(vars[i].Dims, expected[i].Dims) << expected[i].Name;
    EXPECT_EQ(vars[i].Values, expected[i].Values) << expected[i].Name;
  }
  EXPECT_EQ(vars[6].Cells, (std::vector<std::string>{"MEG 0113", "EEG     "}));
  EXPECT_EQ(vars[8].Text, "2004/10/05");
}

}  // namespace
}  // namespace quorvel

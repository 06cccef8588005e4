// The MAT-file inspector on files the writer produced, on files scipy wrote,
// and on files built byte by byte where the layout or the damage is the point.
#include "matfile/mat_inspector.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>

#include "matfile/mat_array.h"
#include "matfile/mat_types.h"
#include "matfile/mat_writer.h"
#include "platform/error.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TTempDir;
using TBytes = std::vector<uint8_t>;
using TLines = std::vector<std::string>;
using namespace std::string_literals;

std::string Zeros(size_t n) { return std::string(n, '\0'); }

struct TInspection {
  bool IsMat = false;
  std::string Refusal;
  TLines Lines;
};

TInspection Inspect(const std::string& path) {
  TInspection r;
  try {
    InspectMatFile(path, [&](const std::string& line) { r.Lines.push_back(line); });
    r.IsMat = true;
  } catch (const TRefusedError& e) {
    r.Refusal = e.what();
  }
  return r;
}

enum class TOrder { Little, Big };

// A MAT-file built by hand: the 128-byte header, then words in the file's
// byte order.
class TMatBytes {
 public:
  explicit TMatBytes(TOrder order = TOrder::Little, const std::string& text = "MATLAB 5.0 MAT-file, Platform: TEST")
      : FOrder(order) {
    FBytes.assign(128, ' ');
    std::memcpy(FBytes.data(), text.data(), text.size());
    std::memset(&FBytes[116], 0, 8);
    if (order == TOrder::Little) {
      HeaderEnd({0x00, 0x01, 'I', 'M'});
    } else {
      HeaderEnd({0x01, 0x00, 'M', 'I'});
    }
  }
  // Bytes 124-127: the version and the byte-order mark.
  TMatBytes& HeaderEnd(std::array<uint8_t, 4> bytes) {
    std::copy(bytes.begin(), bytes.end(), FBytes.begin() + 124);
    return *this;
  }
  TMatBytes& Words(std::initializer_list<int32_t> words) {
    for (int32_t w : words) {
      for (int i = 0; i < 4; ++i) {
        const int shift = FOrder == TOrder::Little ? 8 * i : 24 - 8 * i;
        FBytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> shift));
      }
    }
    return *this;
  }
  TMatBytes& Text(const std::string& s) {
    FBytes.insert(FBytes.end(), s.begin(), s.end());
    return *this;
  }
  // A sub-element in the small format: type and byte count in one word, then
  // the bytes padded to four.
  TMatBytes& Packed(int32_t type, const std::string& bytes) {
    Words({static_cast<int32_t>(bytes.size()) << 16 | type});
    return Text(bytes + std::string(4 - bytes.size(), '\0'));
  }
  // A 1 x 1 double "x" as the writer lays it out: 64 bytes after the tag.
  TMatBytes& Scalar() { return Words({14, 64, 6, 8, 6, 0, 5, 8, 1, 1, 1, 8}).Text("x_______").Words({9, 8, 0, 0}); }
  std::string WriteTo(const TTempDir& dir, const std::string& name = "built.mat") const {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(FBytes.data()),
                                                static_cast<std::streamsize>(FBytes.size()));
    return path;
  }

 private:
  TOrder FOrder;
  TBytes FBytes;
};

std::string Hex8(int64_t value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(value));
  return buf;
}

TEST(MatInspectorTest, DescribesTheWritersElementsWithDotsForTheUsualWords) {
  TTempDir dir;
  const std::string path = dir.File("written.mat");
  TMatWriter writer;
  {
    TMatFileScope file(writer, path);
    TMatArray channels(writer, TMatClass::Double, "ChInform", {.Rows = 12, .Columns = 306});
    while (channels.Remaining() > 0) channels.PutDouble(1.0);
    channels.Finish();
    TMatArray volume(writer, TMatClass::UInt8, "Volume3D", {.Rows = 256, .Columns = 256, .Pages = 3});
    while (volume.Remaining() > 0) volume.PutUInt8(7);
    volume.Finish();
    TMatArray samples(writer, TMatClass::Int16, "raw_data", {.Rows = 1, .Columns = 5});
    while (samples.Remaining() > 0) samples.PutInt16(-3);
    samples.Finish();
    // 19 characters of 2 bytes: a wrong width for char arrays shows the 38.
    writer.WriteText("ExamDate", "2004/10/21 12:40:00");
    file.Commit();
  }
  const TInspection r = Inspect(path);
  EXPECT_TRUE(r.IsMat);
  EXPECT_EQ(r.Lines, (TLines{"This is Mat-file",
                             "&00000080:.(29432)..6 ..8 12x306 .8 ChInform 9 . &00007380",
                             "&00007380:.(196672)..9 ..12 256x256x3. .8 Volume3D 2 . &000373C8",
                             "&000373C8:.(72)..10 ..8 1x5 .8 raw_data 3 . &00037418",
                             "&00037418:.(96)..4 ..8 1x19 .8 ExamDate 4 . &00037480"}));
  EXPECT_EQ(std::filesystem::file_size(path), 0x37480u);
}

// Bytes per value by class, whatever flag bits sit above the class byte: a
// 1 x 3 array whose data count is 3 values of that width shows ".".
TEST(MatInspectorTest, TheClassByteChoosesTheWidthOfTheValues) {
  TTempDir dir;
  struct Case {
    int32_t Flags;
    int32_t Width;
  };
  const std::vector<Case> cases = {
      {mx::Int8, 1},    {mx::UInt8, 1},  {mx::Cell, 2},   {mx::Char, 2},
      {mx::Int16, 2},   {mx::UInt16, 2}, {mx::Single, 4}, {mx::Int32, 4},
      {mx::UInt32, 4},  {mx::Double, 8}, {mx::Int64, 8},  {mx::UInt64, 8},
      {mx::LogicalFlag | mx::UInt8, 1},  {mx::ComplexFlag | mx::Single, 4},
      {mx::GlobalFlag | mx::Char, 2},    {mx::ComplexFlag | mx::GlobalFlag | mx::Int16, 2},
  };
  for (const Case& c : cases) {
    const std::string path = TMatBytes()
                                 .Words({14, 56 + 8 * c.Width, 6, 8, c.Flags, 0, 5, 8, 1, 3, 1, 8})
                                 .Text("variable")
                                 .Words({9, 3 * c.Width})
                                 .Text(std::string(static_cast<size_t>(8 * c.Width), '\0'))
                                 .WriteTo(dir);
    const TInspection r = Inspect(path);
    ASSERT_EQ(r.Lines.size(), 2u) << c.Flags;
    EXPECT_EQ(r.Lines[1], "&00000080:.(" + std::to_string(56 + 8 * c.Width) + ").." + std::to_string(c.Flags) +
                              " ..8 1x3 .8 variable 9 . &" + Hex8(128 + 64 + 8 * c.Width))
        << c.Flags;
  }
}

TEST(MatInspectorTest, FieldsOtherThanTheWritersAreShownAsNumbers) {
  TTempDir dir;
  const std::string path = TMatBytes()
                               .Words({14, 64, 5, 16, 6, 7, 6, 12, 2, 3, 4, 9, 2, 3})
                               .Text("abc\x01\x02\xE9zz")
                               .Words({7, 99})
                               .WriteTo(dir);
  const TInspection r = Inspect(path);
  EXPECT_TRUE(r.IsMat);
  EXPECT_EQ(r.Lines, (TLines{"This is Mat-file", "&00000080:.(64)5 16 6 7 6 12 2x3x4 9 2 3 abczz 7 99  &000000C8"}));
}

// The elements after the tags: names read by their own length (packed into
// the tag when they have four characters at most), any number of dimensions.
TEST(MatInspectorTest, NamesAndDimensionsAreReadByTheirLengths) {
  TTempDir dir;
  struct Case {
    const char* Name;
    std::function<void(TMatBytes&)> Build;  // the dimensions and the name
    std::string Shows;                      // from the dimensions' tag to the data count
  };
  const std::string long_name(100, 'n');
  const std::vector<Case> cases = {
      {"packed name", [](TMatBytes& b) { b.Words({5, 8, 1, 1}).Packed(1, "ab"); }, ".8 1x1 .2 ab 9 ."},
      {"packed name of four", [](TMatBytes& b) { b.Words({5, 8, 1, 1}).Packed(1, "abcd"); }, ".8 1x1 .4 abcd 9 ."},
      {"long name", [](TMatBytes& b) { b.Words({5, 8, 1, 1, 1, 18}).Text("a_rather_long_name"s + Zeros(6)); },
       ".8 1x1 .18 a_rather_long_name 9 ."},
      {"name cut in the line", [&](TMatBytes& b) { b.Words({5, 8, 1, 1, 1, 100}).Text(long_name + Zeros(4)); },
       ".8 1x1 .100 " + long_name.substr(0, 64) + " 9 ."},
      {"empty name", [](TMatBytes& b) { b.Words({5, 8, 1, 1, 1, 0}); }, ".8 1x1 .0  9 ."},
      {"negative name length", [](TMatBytes& b) { b.Words({5, 8, 1, 1, 1, -1}).Text("damaged!"); },
       ".8 1x1 .-1 damaged! 9 ."},
      {"four dimensions", [](TMatBytes& b) { b.Words({5, 16, 1, 1, 1, 1}).Packed(1, "v"); },
       ".16 1x1x1x1 .1 v 9 ."},
      {"five dimensions", [](TMatBytes& b) { b.Words({5, 20, 1, 1, 1, 1, 1, 0}).Packed(1, "v"); },
       ".20 1x1x1x1x1. .1 v 9 ."},
      {"a length of no whole dimensions", [](TMatBytes& b) { b.Words({5, 6, 1, 1}).Packed(1, "v"); },
       ".6 1x1 .1 v 9 ."},
  };
  for (const Case& c : cases) {
    TMatBytes bytes;
    bytes.Words({14, 200, 6, 8, 6, 0});
    c.Build(bytes);
    const TInspection r = Inspect(bytes.Words({9, 8, 0, 0}).WriteTo(dir));
    EXPECT_TRUE(r.IsMat) << c.Name;
    EXPECT_EQ(r.Lines, (TLines{"This is Mat-file", "&00000080:.(200)..6 ." + c.Shows + " &00000150"})) << c.Name;
  }
}

// Level 5 files of either byte order and with any header text, holding the
// elements MATLAB, Octave and scipy write: a compressed element is one line
// (its data are not expanded) and the walk goes on after it.
TEST(MatInspectorTest, Level5FilesOfEitherByteOrderAndAnyHeaderTextAreRead) {
  TTempDir dir;
  struct Case {
    const char* Name;
    TOrder Order;
    std::string Text;
  };
  const std::vector<Case> cases = {
      {"Octave's header text", TOrder::Little,
       "MATLAB 5.0 MAT-file, written by Octave 8.4.0, 2024-01-01 00:00:00 UTC"},
      {"big-endian", TOrder::Big, "MATLAB 5.0 MAT-file, Platform: SOL2, Created on: Mon Jan  1 00:00:00 2024"},
      {"no header text", TOrder::Little, ""},
  };
  for (const Case& c : cases) {
    TMatBytes bytes(c.Order, c.Text);
    bytes.Scalar().Words({15, 13}).Text("\x78\x9C\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B");
    bytes.Words({14, 48, 6, 8, mx::LogicalFlag | mx::UInt8, 0, 5, 8, 1, 2}).Packed(1, "flag").Packed(2, "\1\0"s);
    const TInspection r = Inspect(bytes.WriteTo(dir));
    EXPECT_TRUE(r.IsMat) << c.Name << ": " << r.Refusal;
    EXPECT_EQ(r.Lines, (TLines{"This is Mat-file", "&00000080:.(64)..6 ..8 1x1 .8 x_______ 9 . &000000C8",
                               "&000000C8:15(13) compressed &000000DD",
                               "&000000DD:.(48)..521 ..8 1x2 .4 flag 2 . &00000115"}))
        << c.Name;
  }
}

TEST(MatInspectorTest, HeadersThatAreNotLevel5AreRefusedWithoutLines) {
  TTempDir dir;
  struct Case {
    std::string Path;
    std::string Says;
  };
  const std::vector<Case> cases = {
      {TMatBytes().HeaderEnd({0, 1, 'X', 'X'}).Scalar().WriteTo(dir, "no_mark.mat"),
       "neither byte-order mark IM nor MI at byte 126"},
      {TMatBytes().HeaderEnd({0, 2, 'I', 'M'}).Scalar().WriteTo(dir, "hdf5.mat"), "version 0x0200 at byte 124"},
      // The version in the other byte order than the mark's.
      {TMatBytes(TOrder::Big).HeaderEnd({0, 1, 'M', 'I'}).Scalar().WriteTo(dir, "swapped.mat"), "version 0x0001"},
      {dir.File("text.mat"), "holds 20 bytes, fewer than the 128"},
  };
  std::ofstream(cases[3].Path) << "MATLAB 5.0 MAT-file\n";
  for (const Case& c : cases) {
    const TInspection r = Inspect(c.Path);
    EXPECT_FALSE(r.IsMat) << c.Path;
    EXPECT_EQ(r.Lines, TLines{"This is not Mat-file!"}) << c.Path;
    EXPECT_NE(r.Refusal.find(c.Says), std::string::npos) << r.Refusal;
  }
}

TEST(MatInspectorTest, AWalkEndsAtAnElementItCannotFollowAndListsIt) {
  TTempDir dir;
  struct Case {
    const char* Name;
    int32_t Type;
    int32_t Bytes;
    bool IsMat;
    std::string Says;
  };
  const std::vector<Case> cases = {
      {"not an array", 9, 8, false, "has type 9, not 14 (an array) or 15 (compressed)"},
      {"backwards", 14, -16, false, "declares -16 bytes"},
      {"compressed backwards", 15, -16, false, "declares -16 bytes"},
      {"past 32-bit offsets", 14, 0x7FFFFFF0, false, "within 32-bit offsets"},
      // A size past the end of the file ends the walk as the file's end does.
      {"past the end of the file", 14, 4096, true, ""},
  };
  for (const Case& c : cases) {
    const std::string path = TMatBytes().Scalar().Words({c.Type, c.Bytes, 0, 0}).WriteTo(dir);
    const TInspection r = Inspect(path);
    EXPECT_EQ(r.IsMat, c.IsMat) << c.Name;
    ASSERT_EQ(r.Lines.size(), 3u) << c.Name;
    EXPECT_EQ(r.Lines[0], c.IsMat ? "This is Mat-file" : "This is not Mat-file!") << c.Name;
    EXPECT_EQ(r.Lines[1], "&00000080:.(64)..6 ..8 1x1 .8 x_______ 9 . &000000C8") << c.Name;
    // The cut-short element reads as zeros past the end of the file.
    const std::string type = c.Type == 14 ? "." : std::to_string(c.Type);
    EXPECT_EQ(r.Lines[2].substr(0, 10 + type.size()), "&000000C8:" + type) << c.Name;
    EXPECT_NE(r.Refusal.find(c.Says), std::string::npos) << c.Name << ": " << r.Refusal;
  }
}

// 72,000 bytes of elements after a compressed one of 1 byte, so that their
// words are not aligned and some straddle the end of the reading window; in a
// big-endian file, so that the low bytes of a number are its last ones.
TEST(MatInspectorTest, EveryElementIsListedAcrossTheReadingWindowInAnyOrder) {
  TTempDir dir;
  constexpr int kScalars = 1000;
  TMatBytes bytes(TOrder::Big);
  bytes.Words({15, 1}).Text("\x78");
  for (int i = 0; i < kScalars; ++i) bytes.Scalar();
  const std::string path = bytes.WriteTo(dir);
  auto line = [](int i) {
    if (i == 0) return std::string("&00000080:15(1) compressed &00000089");
    const int start = 137 + 72 * (i - 1);
    return "&" + Hex8(start) + ":.(64)..6 ..8 1x1 .8 x_______ 9 . &" + Hex8(start + 72);
  };
  const TInspection r = Inspect(path);
  EXPECT_TRUE(r.IsMat) << r.Refusal;
  ASSERT_EQ(r.Lines.size(), kScalars + 2u);
  for (int i = 0; i <= kScalars; ++i) ASSERT_EQ(r.Lines[i + 1u], line(i));

  TMatInspector inspector;
  inspector.OpenMatFile(path);
  ASSERT_TRUE(inspector.IsMatFile());
  EXPECT_EQ(inspector.VariableCount(), kScalars + 1);
  for (int i : {1000, 0, 910, 911, 455, 454}) EXPECT_EQ(inspector.DescribeVariable(i), line(i)) << i;
  EXPECT_THROW(inspector.DescribeVariable(kScalars + 1), std::out_of_range);
  EXPECT_THROW(inspector.DescribeVariable(-1), std::out_of_range);
}

// What scipy.io.savemat writes: another header text, short names packed into
// their tags, long names, char data as UTF-8, logical flags, cells, and
// compressed elements.
TEST(MatInspectorTest, ListsTheElementsOfFilesScipyWrites) {
  TTempDir dir;
  const std::string script = dir.File("write.py");
  std::ofstream(script) << R"(
import sys
import numpy as np
import scipy.io
cells = np.empty((1, 2), dtype=object)
cells[0, 0] = 'ab'
cells[0, 1] = np.array([[1.0, 2.0]])
variables = {
    'a': np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]),
    'a_rather_long_name': np.array([[1, 2, 3]], dtype=np.int16),
    'ExamDate': '2004/10/21',
    'cells': cells,
    'flag': np.array([True, False]),
}
scipy.io.savemat(sys.argv[1] + '/plain.mat', variables)
scipy.io.savemat(sys.argv[1] + '/zipped.mat', variables, do_compression=True)
)";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + dir.Path()).c_str()), 0)
      << "/usr/bin/python3 with scipy (python3-scipy) writes the files of this test";

  const TInspection plain = Inspect(dir.File("plain.mat"));
  EXPECT_TRUE(plain.IsMat) << plain.Refusal;
  EXPECT_EQ(plain.Lines, (TLines{"This is Mat-file", "&00000080:.(96)..6 ..8 2x3 .1 a 9 . &000000E8",
                                 "&000000E8:.(80)..10 ..8 1x3 .18 a_rather_long_name 3 . &00000140",
                                 "&00000140:.(72)..4 ..8 1x10 .8 ExamDate 16 10  &00000190",
                                 "&00000190:.(176)..1 ..8 1x2 .5 cells 14 48  &00000248",
                                 "&00000248:.(48)..521 ..8 1x2 .4 flag 2 . &00000280"}));
  EXPECT_EQ(std::filesystem::file_size(dir.File("plain.mat")), 0x280u);

  // One compressed element per variable, each leading to the next and the
  // last to the end of the file.
  const TInspection zipped = Inspect(dir.File("zipped.mat"));
  EXPECT_TRUE(zipped.IsMat) << zipped.Refusal;
  ASSERT_EQ(zipped.Lines.size(), 6u);
  const std::regex compressed("&([0-9A-F]{8}):15\\((\\d+)\\) compressed &([0-9A-F]{8})");
  int64_t start = 128;
  for (size_t i = 1; i < zipped.Lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(zipped.Lines[i], m, compressed)) << zipped.Lines[i];
    EXPECT_EQ(std::stoll(m[1], nullptr, 16), start);
    const int64_t next = std::stoll(m[3], nullptr, 16);
    EXPECT_EQ(next, start + 8 + std::stoll(m[2]));
    start = next;
  }
  EXPECT_EQ(start, static_cast<int64_t>(std::filesystem::file_size(dir.File("zipped.mat"))));
}

TEST(MatInspectorTest, HeaderOnlyFileIsAMatFileWithoutElements) {
  TTempDir dir;
  const std::string path = dir.File("empty.mat");
  TMatWriter writer;
  TMatFileScope(writer, path).Commit();
  const TInspection r = Inspect(path);
  EXPECT_TRUE(r.IsMat);
  EXPECT_EQ(r.Lines, TLines{"This is Mat-file"});
}

TEST(MatInspectorTest, AFileThatCannotBeOpenedThrows) {
  TTempDir dir;
  EXPECT_THROW(Inspect(dir.File("missing.mat")), TIoError);
  EXPECT_THROW(Inspect(dir.Path()), TIoError);
}

TEST(MatInspectorTest, ReadsPastTheEndAreZerosAndTextKeepsPrintableBytes) {
  TTempDir dir;
  TMatInspector inspector;
  inspector.OpenMatFile(TMatBytes().Words({-2}).Text("A\tB\xC8").WriteTo(dir));
  for (int i = 0; i < 32; ++i) inspector.ReadMatInt();
  EXPECT_EQ(inspector.ReadMatInt(), -2);
  EXPECT_EQ(inspector.ReadMatText(1000), "AB");
  EXPECT_EQ(inspector.ReadMatInt(), 0);
}

}  // namespace
}  // namespace quorvel

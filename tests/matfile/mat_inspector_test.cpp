// The MAT-file inspector on files the writer produced and on files built byte
// by byte where the damage is the point.
#include "matfile/mat_inspector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "matfile/mat_array.h"
#include "matfile/mat_writer.h"
#include "platform/error.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TTempDir;
using TBytes = std::vector<uint8_t>;
using TLines = std::vector<std::string>;

struct TInspection {
  bool IsMat = false;
  std::string Refusal;
  TLines Lines;
};

TInspection Inspect(const std::string& path) {
  TInspection r;
  r.IsMat = InspectMatFile(path, [&](const std::string& line) { r.Lines.push_back(line); }, &r.Refusal);
  return r;
}

// A little-endian MAT-file built by hand: the 128-byte header, then words.
class TMatBytes {
 public:
  explicit TMatBytes(const char* order = "IM") {
    const std::string text = "MATLAB 5.0 MAT-file, Platform: TEST";
    FBytes.assign(128, ' ');
    std::memcpy(FBytes.data(), text.data(), text.size());
    std::memset(&FBytes[116], 0, 8);
    FBytes[124] = 0;
    FBytes[125] = 1;
    FBytes[126] = static_cast<uint8_t>(order[0]);
    FBytes[127] = static_cast<uint8_t>(order[1]);
  }
  TMatBytes& Words(std::initializer_list<int32_t> words) {
    for (int32_t w : words) {
      for (int i = 0; i < 4; ++i) FBytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    }
    return *this;
  }
  TMatBytes& Text(const std::string& s) {
    FBytes.insert(FBytes.end(), s.begin(), s.end());
    return *this;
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
  TBytes FBytes;
};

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
    file.Commit();
  }
  const TInspection r = Inspect(path);
  EXPECT_TRUE(r.IsMat);
  EXPECT_EQ(r.Lines, (TLines{"This is Mat-file",
                             "&00000080:.(29432)..6 ..8 12x306 .8 ChInform 9 . &00007380",
                             "&00007380:.(196672)..9 ..12 256x256x3. .8 Volume3D 2 . &000373C8"}));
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

TEST(MatInspectorTest, HeadersThatAreNotLittleEndianLevel5AreRefusedWithoutLines) {
  TTempDir dir;
  struct Case {
    std::string Path;
    std::string Says;
  };
  const std::vector<Case> cases = {
      {TMatBytes("MI").Scalar().WriteTo(dir, "big.mat"), "big-endian"},
      {TMatBytes("XX").Scalar().WriteTo(dir, "no_mark.mat"), "byte-order mark"},
      {dir.File("text.mat"), "does not begin with"},
  };
  std::ofstream(cases[2].Path) << "MATLAB 5.0 MAT-file\n";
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
      {"compressed", 15, 8, false, "type 15 (compressed)"},
      {"backwards", 14, -16, false, "declares -16 bytes"},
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

TEST(MatInspectorTest, EveryElementIsListedBeyondAHundred) {
  TTempDir dir;
  TMatBytes bytes;
  for (int i = 0; i < 150; ++i) bytes.Scalar();
  const TInspection r = Inspect(bytes.WriteTo(dir));
  EXPECT_TRUE(r.IsMat);
  ASSERT_EQ(r.Lines.size(), 151u);
  EXPECT_EQ(r.Lines.back(), "&00002A68:.(64)..6 ..8 1x1 .8 x_______ 9 . &00002AB0");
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

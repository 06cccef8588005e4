// make_seeds FOLDER: writes the seed inputs of the fuzz targets into
// FOLDER/fiff, FOLDER/dipole, FOLDER/mat, FOLDER/mesh and FOLDER/montage:
// small files of every kind the readers know, built tag by tag, a few
// damaged ones, and the damaged files that once made a command fail (each
// also a row of the damaged-file table of the end-to-end tests).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "matfile/mat_array.h"
#include "matfile/mat_writer.h"
#include "support/fiff_builder.h"

using quorvel::test::TFiffBuilder;

namespace {

std::string gRoot;

void Save(const std::string& corpus, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(gRoot + "/" + corpus);
  std::ofstream(gRoot + "/" + corpus + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void SaveText(const std::string& corpus, const std::string& name, const std::string& text) {
  Save(corpus, name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> Matrix(const std::vector<float>& values, int32_t first, int32_t second) {
  std::vector<uint8_t> d;
  for (float v : values) TFiffBuilder::PutBEFloat(d, v);
  for (int32_t v : {first, second, 2}) TFiffBuilder::PutBE32(d, static_cast<uint32_t>(v));
  return d;
}

void Transformation(int32_t from, int32_t to, std::vector<uint8_t>& d) {
  TFiffBuilder::PutBE32(d, static_cast<uint32_t>(from));
  TFiffBuilder::PutBE32(d, static_cast<uint32_t>(to));
  for (int j = 0; j < 24; ++j) TFiffBuilder::PutBEFloat(d, 0.5f * static_cast<float>(j));
}

TFiffBuilder& Trans(TFiffBuilder& b, int32_t from, int32_t to) {
  std::vector<uint8_t> d;
  Transformation(from, to, d);
  return b.Tag(222, 35, d);
}

void Recording(const std::string& name, int type) {
  TFiffBuilder b;
  b.Int(104, 101).Text(206, "projection").Tag(3417, 10, {'A'}).Tag(3415, 0x40000004, Matrix({1, 2, 3}, 3, 1));
  b.NChan(3).SFreq(1000.0f).Float(219, 40.0f).Float(223, 0.1f);
  b.ChannelInfo(1, 1, 1.0f, 2.0f, 3012, "MEG 0113").ChannelInfo(2, 1, 1.0f, 1.0f, 3022, "MEG 0111");
  b.Ints(220, {-1, 2}).ChannelInfo(3, 2, 1.0f, 1.0f, 0, "EEG 001");
  b.MeasDate(1098330000).Text(212, "Tester").Text(401, "Ann").Text(403, "Smith").Int(404, 2440000);
  b.Int(405, 2).Int(406, 1).Tag(215, 0, {});
  for (int k = 1; k <= 3; ++k) {
    std::vector<uint8_t> p;
    for (int32_t v : {k, k}) TFiffBuilder::PutBE32(p, static_cast<uint32_t>(v));
    for (float v : {0.01f * k, 0.02f, 0.03f}) TFiffBuilder::PutBEFloat(p, v);
    b.Tag(213, 33, p);
  }
  Trans(b, 4, 5);
  Trans(b, 1, 4);
  b.Int(105, 101).Int(104, 102);
  for (int k = 0; k < 3; ++k) {
    switch (type) {
      case 3: b.IntBuffer({1, -2, 3, 4, 5, 6}); break;
      case 4: b.FloatBuffer({1.5f, -2, 3, 4, 5, 6}); break;
      case 5: b.DoubleBuffer({1.5, -2, 3, 4, 5, 6}); break;
      default: b.ShortBuffer({1, -2, 3, 4, 5, 6}); break;
    }
    if (k == 1) b.Int(301, 7);
  }
  b.Int(105, 102);
  Save("fiff", name, b.Data());
}

// A MAT-file built word by word in either byte order, for the layouts other
// writers use.
class TMatSeed {
 public:
  TMatSeed(bool bigEndian, const std::string& text) : FBigEndian(bigEndian), FBytes(128, ' ') {
    std::copy(text.begin(), text.end(), FBytes.begin());
    const uint8_t end[4] = {0x00, 0x01, 'I', 'M'};
    for (int i = 0; i < 4; ++i) FBytes[124 + i] = bigEndian ? end[i ^ 1] : end[i];
  }
  TMatSeed& Words(std::initializer_list<int32_t> words) {
    for (int32_t w : words) {
      for (int i = 0; i < 4; ++i) {
        FBytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (FBigEndian ? 24 - 8 * i : 8 * i)));
      }
    }
    return *this;
  }
  TMatSeed& Text(const std::string& bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // The small format: type and byte count in one word, at most 4 bytes after it.
  TMatSeed& Packed(int32_t type, const std::string& bytes) {
    Words({static_cast<int32_t>(bytes.size()) << 16 | type});
    return Text(bytes + std::string(4 - bytes.size(), '\0'));
  }
  // The elements MATLAB, Octave and scipy write beside ours: a packed name, a
  // long name, UTF-8 characters, a logical array, four dimensions, a cell and
  // a compressed element of an odd size, which leaves the next one unaligned;
  // the last element is cut short by the end of the file.
  TMatSeed& OtherWritersElements() {
    Words({14, 48, 6, 8, 0x0200 | 9, 0, 5, 8, 1, 2}).Packed(1, "flag").Packed(2, std::string("\1\0", 2));
    Words({14, 80, 6, 8, 4, 0, 5, 8, 1, 5, 1, 18}).Text(std::string("a_rather_long_name\0\0\0\0\0\0", 24));
    Words({16, 5}).Text(std::string("hello\0\0\0", 8));
    Words({14, 64, 6, 8, 6, 0, 5, 16, 1, 1, 1, 1}).Packed(1, "nd").Words({9, 8, 0, 0});
    Words({15, 11}).Text(std::string("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01\x00", 11));
    Words({14, 96, 6, 8, 1, 0, 5, 8, 1, 1}).Packed(1, "c");
    Words({14, 48, 6, 8, 4, 0, 5, 8, 1, 2, 1, 0}).Packed(16, "ab");
    return Words({14, 16, 6, 8, 6, 0});
  }
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

 private:
  bool FBigEndian;
  std::vector<uint8_t> FBytes;
};

// A recording of two channels at 100 Hz in two data buffers.
TFiffBuilder SmallRecording() {
  TFiffBuilder b;
  b.NChan(2).SFreq(100.0f).ChannelInfo(1, 1, 1, 1, 3012, "A").ChannelInfo(2, 1, 1, 1, 3012, "B");
  b.ShortBuffer({1, 2, 3, 4}).ShortBuffer({5, 6, 7, 8});
  return b;
}

// The first `held` data bytes of the one tag a builder without an identifier holds.
std::vector<uint8_t> HeadOfRecord(const TFiffBuilder& whole, size_t held) {
  return {whole.Data().begin() + 16, whole.Data().begin() + 16 + static_cast<std::ptrdiff_t>(held)};
}

// The damaged files that once made a command fail.
void Reproducers() {
  {  // An averaged matrix of no channel and a million samples, three times:
     // each 28-byte tag asked for a time column of 8 MB.
    TFiffBuilder b;
    b.Int(104, 104);
    for (int k = 0; k < 3; ++k) b.Tag(302, 0x40000004, Matrix({}, 1000000, 0));
    b.Int(105, 104);
    Save("fiff", "repro_zero_channel_average.fif", b.Data());
  }
  {  // A channel count of 374,999 in 96 bytes: a calibration vector of 3 MB.
    TFiffBuilder b;
    b.NChan(374999).RawTag(300, 2, 24, 0, std::vector<uint8_t>(24, 1));
    Save("fiff", "repro_wide_channel_count.fif", b.Data());
  }
  {  // Ten data buffers, the third one's kind word damaged (300 became
     // 16,777,516): the walk read a bogus header one byte on.
    TFiffBuilder b;
    b.NChan(1).SFreq(10.0f);
    for (int16_t k = 0; k < 20; k += 2) b.ShortBuffer({k, static_cast<int16_t>(k + 1)});
    std::vector<uint8_t> bytes = b.Data();
    bytes[116] = 1;
    Save("fiff", "repro_damaged_kind.fif", bytes);
  }
  {  // A file that ends 10 bytes into the header of a measurement date, once
     // read as a whole date of zeros.
    TFiffBuilder b = SmallRecording();
    b.Bytes({0, 0, 0, 204, 0, 0, 0, 3, 0, 0});
    Save("fiff", "repro_cut_header.fif", b.Data());
  }
  {  // Records shorter than their kind's record, once read on into the next tag.
    TFiffBuilder channel(false);
    channel.ChannelInfo(1, 1, 1, 1, 3012, "A");
    std::vector<uint8_t> transformation;
    Transformation(1, 4, transformation);
    std::vector<uint8_t> point;
    for (int32_t v : {1, 1}) TFiffBuilder::PutBE32(point, static_cast<uint32_t>(v));
    for (float v : {0.01f, 0.02f, 0.03f}) TFiffBuilder::PutBEFloat(point, v);
    TFiffBuilder b;
    b.NChan(2).SFreq(100.0f).RawTag(203, 30, 40, 0, HeadOfRecord(channel, 40)).ChannelInfo(2, 1, 1, 1, 3012, "B");
    b.RawTag(222, 35, 50, 0, {transformation.begin(), transformation.begin() + 50}).Tag(222, 35, transformation);
    b.Tag(215, 0, {}).RawTag(213, 33, 12, 0, {point.begin(), point.begin() + 12}).Tag(213, 33, point);
    b.ShortBuffer({1, 2, 3, 4});
    Save("fiff", "repro_short_records.fif", b.Data());
  }
  {  // The second of two MRI slices cut short by the end of the file.
    TFiffBuilder b;
    b.Int(2010, 4).Int(2012, 2).Tag(2006, 1, {1, 2, 3, 4, 5, 6, 7, 8}).RawTag(2006, 1, 8, 0, {1, 2, 3});
    Save("fiff", "repro_cut_slice.fif", b.Data());
  }
  {  // A last tag cut short by the end of the file.
    TFiffBuilder b = SmallRecording();
    b.RawTag(206, 10, 100, 0, {'h', 'e', 'l', 'l', 'o'});
    Save("fiff", "repro_cut_last_tag.fif", b.Data());
  }
  // A node count of 30,000 and as many lines of one 0: each line of two
  // bytes filled to six values of 8 bytes, a MAT-file beyond four times the
  // file and 1 MiB.
  std::string zeros = "30000\n";
  for (int k = 0; k < 30000; ++k) zeros += "0\n";
  SaveText("mesh", "repro_zero_lines.mesh", zeros + "1\n1 1 1\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  gRoot = argv[1];
  Recording("raw16.fif", 2);
  Recording("raw32.fif", 3);
  Recording("rawfloat.fif", 4);
  Recording("rawdouble.fif", 5);

  {  // Averages, one tag per channel: 16-bit form, then the single form.
    TFiffBuilder b;
    b.NChan(2).SFreq(500.0f).ChannelInfo(1, 1, 1, 1e-13f, 3012, "A").ChannelInfo(2, 2, 1, 1e-6f, 0, "B");
    b.Int(207, 10).Int(208, -1).Int(209, 1).Text(206, "cond");
    for (int c = 0; c < 2; ++c) {
      std::vector<uint8_t> d;
      TFiffBuilder::PutBEFloat(d, 0.5f);
      TFiffBuilder::PutBEFloat(d, 2.0f);
      for (int16_t v : {1, -2, 3}) TFiffBuilder::PutBE16(d, static_cast<uint16_t>(v));
      b.Tag(302, 2, d);
    }
    b.Int(207, 5).Int(228, 3).Float(229, -0.002f).Floats(302, {1, 2, 3}).Floats(302, {4, 5, 6});
    b.Floats(241, {0.99f, 0.98f}).Float(243, 0.98f).Int(245, 2).Floats(302, {1, 2, 3});
    Save("fiff", "average.fif", b.Data());
  }
  {  // Averages as one matrix per condition inside an evoked block.
    TFiffBuilder b;
    b.NChan(2).SFreq(1000.0f).ChannelInfo(1, 1, 1, 1, 3012, "A").ChannelInfo(2, 1, 1, 1, 3022, "B");
    b.Int(104, 109).Int(104, 110).Tag(302, 0x40000004, Matrix({1, 2, 3, 4}, 2, 2)).Int(105, 110).Int(105, 109);
    b.Float(243, 0.98f).Int(104, 104).Int(208, 0).Int(209, 2);
    b.Tag(302, 0x40000004, Matrix({1, 2, 3, 4, 5, 6}, 3, 2)).Int(105, 104);
    Save("fiff", "evoked_matrix.fif", b.Data());
  }
  {  // A BEM surface with its potential matrix.
    TFiffBuilder b;
    b.Int(3112, 4).Int(3101, 4).Int(3103, 3).Int(3104, 1).Int(3111, 2).Float(3113, 0.33f);
    b.Tag(3105, 0x40000004, Matrix({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, 3));
    std::vector<uint8_t> tri;
    for (int32_t v : {1, 2, 3, 3, 1, 2}) TFiffBuilder::PutBE32(tri, static_cast<uint32_t>(v));
    b.Tag(3106, 0x40000003, tri);
    b.Tag(3107, 0x40000004, Matrix({0, 0, 1, 0, 0, 1, 0, 0, 1}, 3, 3));
    b.Tag(3110, 0x40000004, Matrix({1, 2, 3, 4}, 2, 2));
    Save("fiff", "bem.fif", b.Data());
  }
  {  // Two MRI slices of 4 x 2 pixels.
    TFiffBuilder b;
    b.Int(2002, 8).Int(2003, 1).Float(2005, 0.001f).Int(2010, 4).Int(2012, 2);
    for (int k = 0; k < 2; ++k) {
      Trans(b, 6, 5);
      b.Tag(2006, 1, {0, 32, 64, 96, 128, 160, 192, 255});
    }
    Save("fiff", "mri.fif", b.Data());
  }
  {  // The walk's odd cases: a kind read one byte on, a size that goes back.
    TFiffBuilder b;
    b.NChan(1).Bytes({0x7F}).Int(200, 1).ShortBuffer({1, 2}).RawTag(300, 2, -16, 0, {});
    Save("fiff", "walk.fif", b.Data());
  }
  {  // A recording whose last data buffer the end of the file cuts short.
    TFiffBuilder b;
    b.NChan(2).SFreq(100.0f).ChannelInfo(1, 1, 1, 1, 3012, "A").ChannelInfo(2, 1, 1, 1, 3012, "B");
    b.ShortBuffer({1, 2, 3, 4}).RawTag(300, 2, 4000, 0, {5, 6, 7, 8, 9, 10});
    Save("fiff", "cut_short.fif", b.Data());
  }

  std::vector<uint8_t> dipoles(392, 0);
  for (size_t i = 4; i + 4 <= dipoles.size(); i += 4) dipoles[i] = static_cast<uint8_t>(0x3C + i % 5);
  Save("dipole", "two.bdip", dipoles);
  Save("dipole", "one.bdip", std::vector<uint8_t>(dipoles.begin(), dipoles.begin() + 196));

  {  // MAT-files of every element kind our writer makes.
    std::filesystem::create_directories(gRoot + "/mat");
    using quorvel::TMatClass;
    using quorvel::TMatWriter;
    TMatWriter writer;
    quorvel::TMatFileScope file(writer, gRoot + "/mat/kinds.mat");
    quorvel::TMatArray doubles(writer, TMatClass::Double, "ChInform", {.Rows = 3, .Columns = 2});
    for (int k = 0; k < 6; ++k) doubles.PutDouble(k);
    doubles.Finish();
    quorvel::TMatArray volume(writer, TMatClass::UInt8, "Volume3D", {.Rows = 2, .Columns = 2, .Pages = 2});
    for (int k = 0; k < 8; ++k) volume.PutUInt8(static_cast<uint8_t>(k));
    volume.Finish();
    quorvel::TMatArray samples(writer, TMatClass::Int16, "raw_data", {.Rows = 1, .Columns = 3});
    for (int16_t v : {1, -2, 3}) samples.PutInt16(v);
    samples.Finish();
    quorvel::TMatArray singles(writer, TMatClass::Single, "raw_data_single", {.Rows = 1, .Columns = 1});
    singles.PutSingle(0.5f);
    singles.Finish();
    writer.WriteTextCells("ChanName", {"MEG 0113", "EEG"}, TMatWriter::TCellText::EightCharacters);
    writer.WriteTextCells("ConditionNames", {"left visual", ""}, TMatWriter::TCellText::Whole);
    writer.WriteText("ExamDate", "2004/10/21 12:40:00");
    file.Commit();
  }

  Save("mat", "scipy_style.mat",
       TMatSeed(false, "MATLAB 5.0 MAT-file Platform: posix, Created on: Mon Jan  1 00:00:00 2024")
           .OtherWritersElements()
           .Bytes());
  Save("mat", "octave_style.mat",
       TMatSeed(false, "MATLAB 5.0 MAT-file, written by Octave 8.4.0, 2024-01-01 00:00:00 UTC")
           .Words({14, 64, 6, 8, 6, 0, 5, 8, 1, 1, 1, 1})
           .Text(std::string("x\0\0\0\0\0\0\0", 8))
           .Words({9, 8, 0, 0})
           .Bytes());
  Save("mat", "big_endian.mat", TMatSeed(true, "MATLAB 5.0 MAT-file, Platform: SOL2").OtherWritersElements().Bytes());

  SaveText("mesh", "six_lines.mesh", "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n1\n1 2 3\n");
  SaveText("mesh", "crlf.mesh", "2\r\n1.5 2.5 3.5\r\n-1 2e5 3\r\n1\r\n1 2 3\r\n");
  SaveText("mesh", "tabs.mesh", "2\n0\t0\t1\n1\t0\t1\n2\n1\t2\t1\n2\t1\t2");
  SaveText("montage", "montage.mtg", "MTG_\tFp1 Fp2\nC3 C4\n");
  SaveText("montage", "other.mtg", "mtg_ no");
  Reproducers();
  return 0;
}

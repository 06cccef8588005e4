// make_seeds FOLDER: writes the seed inputs of the fuzz targets into
// FOLDER/fiff, FOLDER/dipole, FOLDER/mesh and FOLDER/montage: small files of
// every kind the readers know, built tag by tag, and a few damaged ones.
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
  b.Int(204, 1098330000).Text(212, "Tester").Text(401, "Ann").Text(403, "Smith").Int(404, 2440000);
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
    quorvel::TForm2 form2;
    quorvel::TMatFileScope file(form2, gRoot + "/mat/kinds.mat");
    quorvel::TMatArray doubles(form2, quorvel::TMatClass::Double, "ChInform", 2, 3);
    for (int k = 0; k < 6; ++k) doubles.PutDouble(k);
    doubles.Finish();
    quorvel::TMatArray volume(form2, quorvel::TMatClass::UInt8, "Volume3D", 2, 2, 2);
    for (int k = 0; k < 8; ++k) volume.PutUInt8(static_cast<uint8_t>(k));
    volume.Finish();
    quorvel::TMatArray samples(form2, quorvel::TMatClass::Int16, "raw_data", 3, 1);
    for (int16_t v : {1, -2, 3}) samples.PutInt16(v);
    samples.Finish();
    form2.BeginCellColumn("ChanName", 2);
    form2.WriteCellString("MEG 0113");
    form2.WriteCellString("EEG");
    form2.WriteCharVariable("ExamDate", "2004/10/21 12:40:00");
    file.Commit();
  }

  SaveText("mesh", "six_lines.mesh", "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n1\n1 2 3\n");
  SaveText("mesh", "crlf.mesh", "2\r\n1.5 2.5 3.5\r\n-1 2e5 3\r\n1\r\n1 2 3\r\n");
  SaveText("mesh", "tabs.mesh", "2\n0\t0\t1\n1\t0\t1\n2\n1\t2\t1\n2\t1\t2");
  SaveText("montage", "montage.mtg", "MTG_\tFp1 Fp2\nC3 C4\n");
  SaveText("montage", "other.mtg", "mtg_ no");
  return 0;
}

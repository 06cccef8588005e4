// The manifest that ends every output file, read back through libmatio: the
// names it gives are those the conversion writes (ordinary and from disk,
// compressed, without extension, in folders with points, with names in UTF-8
// and Latin-1), the stretches of each part, and the outputs of the next and
// previous files of a split set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "fiff/disk_tags.h"
#include "fiff/tag_kinds.h"
#include "raw_fixture.h"
#include "support/gzip_file.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace test;
namespace fs = std::filesystem;

constexpr char kRun[] = "20240102T030405-42-0a1b2c3d";

struct TConverted {
  std::vector<std::string> Files;      // the names written, without folder
  std::vector<std::string> Manifests;  // each file's manifest
};

// Converts the file at path (in its own folder, a copy gzip-compressed when
// asked), from disk or loaded, in parts of at most maxBytes.
TConverted Convert(const std::string& path, bool fromDisk = false, int64_t maxBytes = 300000000) {
  TMatWriter writer;
  writer.SetRunIdentifier(kRun);
  std::vector<std::string> written;
  if (fromDisk) {
    TDiskTags tags;
    tags.Open(path);
    const TRecordingIndex index(tags);
    written = TConversion(tags, index, writer, SplitAt(maxBytes), TConversionPlan::FromDisk()).Run();
  } else {
    TFiff fiff;
    fiff.LoadFile(path);
    const TRecordingIndex index(fiff);
    written = TConversion(fiff, index, writer, SplitAt(maxBytes)).Run();
  }
  TConverted converted;
  for (const std::string& output : written) {
    EXPECT_TRUE(ElementsFillFile(output));
    converted.Files.push_back(fs::path(output).filename().string());
    const std::vector<TMatVar> vars = ReadMatFile(output);
    EXPECT_EQ(vars.back().Name, "Manifest") << output;
    converted.Manifests.push_back(vars.back().Text);
  }
  return converted;
}

// The manifest's text as it must be, of fields given as JSON.
std::string Manifest(const std::string& source, const std::string& base, const std::vector<std::string>& files,
                     size_t part, const std::string& stretches, const std::string& next = "",
                     const std::string& previous = "") {
  std::string text = std::string("{\"format\":1,\"run\":\"") + kRun + "\",\"source\":\"" + source + "\",\"base\":\"" +
                     base + "\",\"files\":[";
  for (size_t k = 0; k < files.size(); ++k) text += (k == 0 ? "\"" : ",\"") + files[k] + "\"";
  return text + "],\"part\":" + std::to_string(part) + ",\"parts\":" + std::to_string(files.size()) +
         ",\"stretches\":" + stretches + ",\"next\":\"" + next + "\",\"previous\":\"" + previous + "\"}";
}

// One channel at 10 Hz from sample firstSample: buffers of the given sample
// counts, skips[k] skip tags of skipBuffers[k] buffers each before buffer k.
TFiffBuilder Recording(int32_t firstSample, const std::vector<int>& samples, const std::vector<int>& skips = {},
                       const std::vector<int>& skipTags = {}) {
  TFiffBuilder b;
  b.NChan(1).SFreq(10.0f).ChannelInfo(1, 2, 1, 1, 1, "EEG 001").Int(kind::BlockStart, block::RawData);
  b.Int(kind::FirstSample, firstSample);
  for (size_t k = 0; k < samples.size(); ++k) {
    const int tags = k < skipTags.size() ? skipTags[k] : 1;
    for (int t = 0; k < skips.size() && t < tags; ++t) b.Int(kind::DataSkip, skips[k]);
    b.ShortBuffer(std::vector<int16_t>(static_cast<size_t>(samples[k]), 1));
  }
  return b.Int(kind::BlockEnd, block::RawData);
}

TEST(Manifest, NamesWhatTheConversionWrites) {
  struct TCase {
    const char* Name;
    std::string Path;  // under the case's folder
    bool Compressed, FromDisk;
    std::string Written;       // the output's name
    std::string Source, Base;  // as the manifest gives them
  };
  const TCase cases[] = {
      {"a .fif file", "run1.fif", false, false, "run1.mat", "run1.fif", "run1"},
      {"a .fiff file", "run1.fiff", false, false, "run1.mat", "run1.fiff", "run1"},
      {"a .fiff file from disk: the last four characters cut", "run1.fiff", false, true, "run1._01.mat", "run1.fiff",
       "run1."},
      {"no extension", "recording", false, false, "recording.mat", "recording", "recording"},
      {"no extension from disk", "recording", false, true, "recor_01.mat", "recording", "recor"},
      {"compressed", "run1.fif.gz", true, false, "run1.mat", "run1.fif", "run1"},
      {"a point in the folder's name", "meas.v2/run1", false, false, "run1.mat", "run1", "run1"},
      {"a point in the folder's name, from disk", "meas.v2/ab", false, true, "_01.mat", "ab", ""},
      {"UTF-8", "se\xC3\xB1" "al \xF0\x9D\x84\x9E.fif", false, false, "se\xC3\xB1" "al \xF0\x9D\x84\x9E.mat",
       "se\\u00f1al \\ud834\\udd1e.fif", "se\\u00f1al \\ud834\\udd1e"},
      {"Latin-1 and bytes of no UTF-8 character", "se\xF1" "al\xC0\xAF\xE2\x82.fif", false, false,
       "se\xF1" "al\xC0\xAF\xE2\x82.mat", "se\\u00f1al\\u00c0\\u00af\\u00e2\\u0082.fif",
       "se\\u00f1al\\u00c0\\u00af\\u00e2\\u0082"},
      {"quotes, backslashes and control characters", "a\"b\\c\x01.fif", false, false, "a\"b\\c\x01.mat",
       "a\\\"b\\\\c\\u0001.fif", "a\\\"b\\\\c\\u0001"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    const std::string path = dir.File(c.Path);
    fs::create_directories(fs::path(path).parent_path());
    if (c.Compressed) {
      Recording(0, {4}).WriteTo(dir.File("plain"));
      GzipFile(dir.File("plain"), path);
    } else {
      Recording(0, {4}).WriteTo(path);
    }
    const TConverted converted = Convert(path, c.FromDisk);
    EXPECT_EQ(converted.Files, std::vector<std::string>{c.Written}) << c.Name;
    ASSERT_EQ(converted.Manifests.size(), 1u) << c.Name;
    const std::string file = c.Base + (c.FromDisk ? "_01.mat" : ".mat");
    EXPECT_EQ(converted.Manifests[0], Manifest(c.Source, c.Base, {file}, 1, "[[1,4,0]]")) << c.Name;
  }
}

TEST(Manifest, StretchesOfEachPart) {
  struct TCase {
    const char* Name;
    TFiffBuilder File;
    int64_t MaxBytes;
    std::vector<std::string> Stretches;  // per part
  };
  const TCase cases[] = {
      {"no skip", Recording(500, {4, 4}), 300000000, {"[[1,8,500]]"}},
      {"a leading skip moves the first sample on", Recording(500, {4, 4}, {2}), 300000000, {"[[1,8,508]]"}},
      {"a skip inside", Recording(0, {4, 3, 3}, {0, 0, 2}), 300000000, {"[[1,7,0],[8,3,13]]"}},
      {"two skips at one place are one gap", Recording(0, {4, 3}, {0, 1}, {0, 2}), 300000000,
       {"[[1,4,0],[5,3,10]]"}},
      {"a skip of no buffers is no gap", Recording(0, {4, 3}, {0, 0}, {0, 1}), 300000000, {"[[1,7,0]]"}},
      // Parts of two buffers (12 bytes over 6; the last part empty): the
      // skip before the third buffer ends the first part's columns.
      {"a skip between parts", Recording(100, {3, 3, 3, 3}, {0, 0, 1}), 6,
       {"[[1,6,100]]", "[[1,6,109]]", "[]"}},
      {"a skip in the second part", Recording(0, {3, 3, 3, 3}, {0, 0, 0, 2}), 6,
       {"[[1,6,0]]", "[[1,3,6],[4,3,15]]", "[]"}},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    c.File.WriteTo(dir.File("run.fif"));
    const TConverted converted = Convert(dir.File("run.fif"), false, c.MaxBytes);
    ASSERT_EQ(converted.Manifests.size(), c.Stretches.size()) << c.Name;
    for (size_t k = 0; k < c.Stretches.size(); ++k) {
      EXPECT_EQ(converted.Manifests[k], Manifest("run.fif", "run", converted.Files, k + 1, c.Stretches[k]))
          << c.Name << " part " << k + 1;
    }
  }
}

TEST(Manifest, NoRawDataNoStretches) {
  TTempDir dir;
  TFiffBuilder b;
  b.Int(kind::MriWidth, 1).Int(kind::MriHeight, 1);
  std::vector<uint8_t> transformation;
  for (const int32_t frame : {frame::MriSlice, frame::Mri}) {
    TFiffBuilder::PutBE32(transformation, static_cast<uint32_t>(frame));
  }
  transformation.resize(104, 0);
  b.Tag(kind::CoordTrans, 35, transformation).Tag(kind::MriPixelData, 2, {7});
  b.WriteTo(dir.File("mri.fif"));
  EXPECT_EQ(Convert(dir.File("mri.fif")).Manifests,
            std::vector<std::string>{Manifest("mri.fif", "mri", {"mri.mat"}, 1, "[]")});
}

// A reference block: a file of the split set and its role.
void AddReference(TFiffBuilder& b, int32_t role, const std::string& name) {
  b.Int(kind::BlockStart, block::Ref).Int(kind::RefRole, role).Text(kind::RefFileName, name);
  b.Int(kind::BlockEnd, block::Ref);
}

TEST(Manifest, TheOutputsOfTheNextAndPreviousFiles) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int32_t, std::string>> References;
    bool FromDisk;
    std::string Next, Previous;
  };
  const TCase cases[] = {
      {"none", {}, false, "", ""},
      {"the next file", {{refrole::NextFile, "run1-1.fif"}}, false, "run1-1", ""},
      // As MNE-Python writes a split file: the previous one with its folder.
      {"both, the previous with its folder",
       {{refrole::PreviousFile, "/data/meas/run1.fif"}, {refrole::NextFile, "run1-2.fif"}}, false, "run1-2", "run1"},
      {"named as this file is converted", {{refrole::NextFile, "run1-1.fiff"}}, true, "run1-1.", ""},
      {"a compressed next file", {{refrole::NextFile, "run1-1.fif.gz"}}, false, "run1-1", ""},
      {"the first reference of each role", {{refrole::NextFile, "a.fif"}, {refrole::NextFile, "b.fif"}}, false, "a",
       ""},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    TFiffBuilder b = Recording(0, {4});
    for (const auto& [role, name] : c.References) AddReference(b, role, name);
    b.WriteTo(dir.File("run1.fif"));
    const TConverted converted = Convert(dir.File("run1.fif"), c.FromDisk);
    ASSERT_EQ(converted.Manifests.size(), 1u) << c.Name;
    EXPECT_EQ(converted.Manifests[0], Manifest("run1.fif", "run1", converted.Files, 1, "[[1,4,0]]", c.Next, c.Previous))
        << c.Name;
  }
}

}  // namespace
}  // namespace quorvel

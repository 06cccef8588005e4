// The table of steps is the contract of every variable: what the
// conversions of real files write, read back through libmatio, is exactly
// what the rows say (each variable under one row, of a class it lists, in
// the table's order, the manifest last; repeated ones the same in every
// part; --no-subject as the rows say), and every variable a row lists is
// written by one of the files.
#include <gtest/gtest.h>
#include <matio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/steps.h"
#include "fiff/disk_tags.h"
#include "fiff/tag_kinds.h"
#include "raw_fixture.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace test;
using TParts = std::vector<std::vector<TMatVar>>;

// Given as the tag type of every coordinate transformation tag these builders write.
constexpr int32_t kCoordTransType = 35;

// Turns a matio class constant into the text ClassName gives for a row's listed classes, so
// ExpectRowsKept can compare the two as strings; any unlisted constant becomes "another class",
// which matches only a row that lists that exact text.
const char* MatioClassName(int classType) {
  switch (classType) {
    case MAT_C_CELL: return "cell";
    case MAT_C_CHAR: return "char";
    case MAT_C_DOUBLE: return "double";
    case MAT_C_SINGLE: return "single";
    case MAT_C_INT16: return "int16";
    case MAT_C_INT32: return "int32";
    case MAT_C_UINT8: return "uint8";
    default: return "another class";
  }
}

// Where a variable's name puts it in the table: its row's position and entry.
struct TRowOf {
  // Index of the row in StepTable(), used by ExpectRowsKept to check that variables follow the
  // table's order.
  size_t Row = 0;
  const TStep* Step = nullptr;
  const TVariableSpec* Spec = nullptr;
};

// The rows whose entries name the variable (exactly one, for a sound table).
std::vector<TRowOf> RowsNaming(const std::string& name) {
  // Every entry of every row is tried with NameFits, so a name fitting patterns in two rows gives
  // two results and ExpectRowsKept fails on it.
  std::vector<TRowOf> rows;
  const std::vector<TStep>& table = StepTable();
  for (size_t k = 0; k < table.size(); ++k) {
    for (const TVariableSpec& spec : table[k].Variables) {
      if (NameFits(spec.Name, name)) rows.push_back({k, &table[k], &spec});
    }
  }
  return rows;
}

// The step whose row holds the entry.
const TStep& StepListing(const TVariableSpec* spec) {
  // Matching is by address, not by name, so this finds the row of exactly the entry pointer
  // RowsNaming returned; a pointer from outside the table throws.
  for (const TStep& step : StepTable()) {
    for (const TVariableSpec& listed : step.Variables) {
      if (&listed == spec) return step;
    }
  }
  throw std::logic_error("an entry of no row");
}

// The same values, NaN the same as NaN.
bool SameVariable(const TMatVar& a, const TMatVar& b) {
  // Shape, cells and text must agree before the values are looked at.
  if (a.Name != b.Name || a.ClassType != b.ClassType || a.Dims != b.Dims || a.Cells != b.Cells || a.Text != b.Text ||
      a.Values.size() != b.Values.size()) {
    return false;
  }
  for (size_t k = 0; k < a.Values.size(); ++k) {
    // Bytewise comparison makes a NaN equal to a NaN of the same bits, but also makes 0.0 and -0.0
    // differ.
    if (std::memcmp(&a.Values[k], &b.Values[k], sizeof(double)) != 0) return false;
  }
  return true;
}

std::string Generated(const TTempDir& dir, const std::string& name, const std::string& options) {
  const std::string path = dir.File(name);
  // The path is single-quoted for the shell and the generator's standard output is dropped; a
  // nonzero exit fails the test, but the path is still returned.
  const std::string command = std::string(FIFFGEN_BINARY) + " " + options + " '" + path + "' >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return path;
}

std::vector<uint8_t> TransformTag(int32_t from, int32_t to) {
  // Source and destination frames as big-endian 32-bit ints, then 24 big-endian floats counting 0,
  // 1, ... 23.
  std::vector<uint8_t> d;
  TFiffBuilder::PutBE32(d, static_cast<uint32_t>(from));
  TFiffBuilder::PutBE32(d, static_cast<uint32_t>(to));
  for (int j = 0; j < 24; ++j) TFiffBuilder::PutBEFloat(d, static_cast<float>(j));
  return d;
}

// What fiffgen does not write: a projection vector before the sampling
// frequency, both transformations, bad channels by number, the examinee.
std::string MeasurementInformation(const TTempDir& dir) {
  TFiffBuilder b;
  b.Text(kind::FirstName, "Ann").Text(kind::LastName, "Lee").Int(kind::Sex, 2);
  b.Int(kind::BirthDay, 2440661).MeasDate(1110844800);
  b.Tag(kind::CoordTrans, kCoordTransType, TransformTag(frame::Head, frame::Mri));
  b.Tag(kind::CoordTrans, kCoordTransType, TransformTag(frame::Device, frame::Head));
  // Two floats and three 32-bit words, written raw under data type 4.
  std::vector<uint8_t> vector;
  for (const float v : {1.0f, 2.0f}) TFiffBuilder::PutBEFloat(vector, v);
  for (const uint32_t w : {2u, 1u, 2u}) TFiffBuilder::PutBE32(vector, w);
  b.Tag(kind::ProjVectors, 4, vector);
  AddChannels(b, 2, 100.0f);
  // Bad channels given by number rather than by name.
  b.Ints(kind::BadChannels, {1});
  AddBuffers(b, 2, {4, 4});
  b.WriteTo(dir.File("info.fif"));
  return dir.File("info.fif");
}

std::string MriVolume(const TTempDir& dir) {
  // A 2 by 2 image with its pixel bytes 1 to 4, written under data type 2.
  TFiffBuilder b;
  b.Int(kind::MriWidth, 2).Int(kind::MriHeight, 2);
  b.Tag(kind::CoordTrans, kCoordTransType, TransformTag(frame::MriSlice, frame::Mri));
  b.Tag(kind::MriPixelData, 2, {1, 2, 3, 4});
  b.WriteTo(dir.File("mri.fif"));
  return dir.File("mri.fif");
}

struct TRun {
  bool FromDisk = false;
  bool NoSubject = false;
  // Large enough that the cases keeping it expect a single part.
  int64_t MaxBytes = 300000000;
};

TParts Convert(const std::string& path, const TRun& run) {
  TSettings settings = SplitAt(run.MaxBytes);
  settings.NoSubject = run.NoSubject;
  // Separate folders keep the from-disk, no-subject and ordinary outputs of the same input apart;
  // FromDisk wins when both flags are set.
  settings.OutputFolder = path + (run.FromDisk ? ".disk" : run.NoSubject ? ".nosubject" : ".parts");
  // create_directory reports an existing folder without throwing, so a second conversion with the
  // same run reuses it.
  std::filesystem::create_directory(settings.OutputFolder);
  TMatWriter writer;
  std::vector<std::string> written;
  // The from-disk run reads tags through TDiskTags under the FromDisk plan; the other loads the
  // whole file into TFiff first.
  if (run.FromDisk) {
    TDiskTags tags;
    tags.Open(path);
    const TRecordingIndex index(tags);
    written = TConversion(tags, index, writer, settings, TConversionPlan::FromDisk()).Run();
  } else {
    TFiff fiff;
    fiff.LoadFile(path);
    const TRecordingIndex index(fiff);
    written = TConversion(fiff, index, writer, settings).Run();
  }
  TParts parts;
  // Each written file is read back in order, one part per output.
  for (const std::string& output : written) parts.push_back(ReadMatFile(output));
  return parts;
}

// Every variable under exactly one row, of a class it lists, in the order of
// the table, the manifest last; variables the rows repeat are the same in
// every part. Adds the entries written to written.
void ExpectRowsKept(const TParts& parts, const std::string& what, std::set<const TVariableSpec*>& written) {
  for (size_t part = 0; part < parts.size(); ++part) {
    const std::vector<TMatVar>& vars = parts[part];
    const std::string where = what + " part " + std::to_string(part + 1);
    // Reset for each part, so order is checked within a part, not across parts.
    size_t row = 0;
    for (const TMatVar& v : vars) {
      const std::vector<TRowOf> rows = RowsNaming(v.Name);
      // ASSERT leaves the whole function on the first variable that no row, or more than one row,
      // names.
      ASSERT_EQ(rows.size(), 1u) << where << ": " << v.Name;
      const TRowOf& of = rows.front();
      std::vector<std::string> classes;
      for (const TMatClass cls : of.Spec->Classes) classes.push_back(ClassName(cls));
      EXPECT_NE(std::find(classes.begin(), classes.end(), MatioClassName(v.ClassType)), classes.end())
          << where << ": " << v.Name << " is " << MatioClassName(v.ClassType);
      // Row indices may stay equal but never fall: variables of one row may come in any order
      // among themselves.
      EXPECT_GE(of.Row, row) << where << ": " << v.Name << " after a variable of a later row";
      row = of.Row;
      written.insert(of.Spec);
      // Every variable of this name in part 1 is compared with those here, position by position.
      if (of.Spec->Part == TPartShare::Repeated && part > 0) {
        const std::vector<TMatVar> first = VarsNamed(parts[0], v.Name);
        const std::vector<TMatVar> here = VarsNamed(vars, v.Name);
        ASSERT_EQ(first.size(), here.size()) << where << ": " << v.Name;
        for (size_t k = 0; k < here.size(); ++k) {
          EXPECT_TRUE(SameVariable(first[k], here[k])) << where << ": " << v.Name << " differs from part 1's";
        }
      }
    }
    // Also fails an empty part, since a part must end with the manifest.
    EXPECT_TRUE(!vars.empty() && vars.back().Name == varname::Manifest) << where << ": " << VarNames(vars);
  }
}

TEST(StepTable, WhatEachStepWritesIsItsRow) {
  TTempDir dir;
  const std::string raw = Generated(dir, "raw.fif",
                                    "--seconds 4 --sfreq 100 --eeg 4 --hpi --bads 'MEG 0113,EEG 001' --history "
                                    "--annotations --events --skip 1");
  const std::string split = Generated(dir, "split.fif", "--seconds 4 --sfreq 100 --eeg 4 --split-size 200000");
  const std::string averaged = Generated(dir, "averaged.fif", "--averages 2 --eeg 4");
  const std::string bem = Generated(dir, "bem.fif", "--bem 3 --bem-solution");
  const std::string info = MeasurementInformation(dir);
  struct TCase {
    const char* Name;
    std::string Path;
    TRun Run;
    size_t Parts;
  };
  const TCase cases[] = {
      {"raw", raw, {}, 1},
      {"raw in parts", raw, {.MaxBytes = 100000}, 3},
      {"raw from disk", raw, {.FromDisk = true, .MaxBytes = 100000}, 3},
      {"raw without the subject", raw, {.NoSubject = true}, 1},
      {"first file of a split set", split, {}, 1},
      {"averaged", averaged, {}, 1},
      {"BEM model", bem, {}, 1},
      {"MRI volume", MriVolume(dir), {}, 1},
      {"measurement information", info, {}, 1},
      {"measurement information without the subject", info, {.NoSubject = true}, 1},
  };
  // The union of the entries written across all cases; after the loop every entry of the table
  // must be in it.
  std::set<const TVariableSpec*> written;
  for (const TCase& c : cases) {
    const TParts parts = Convert(c.Path, c.Run);
    ASSERT_EQ(parts.size(), c.Parts) << c.Name;
    std::set<const TVariableSpec*> here;
    ExpectRowsKept(parts, c.Name, here);
    written.insert(here.begin(), here.end());
    for (const TVariableSpec* spec : here) {
      // A from-disk conversion may only write entries of steps marked FromDisk.
      EXPECT_TRUE(!c.Run.FromDisk || StepListing(spec).FromDisk) << c.Name << ": " << spec->Name;
      // A no-subject conversion must write no entry whose rule is LeaveOut.
      EXPECT_TRUE(!c.Run.NoSubject || spec->NoSubject != TSubjectRule::LeaveOut) << c.Name << ": " << spec->Name;
    }
    if (!c.Run.NoSubject) continue;
    // Beside the conversion with the subject: kept variables are the same,
    // replaced ones differ.
    const std::vector<TMatVar> with = Convert(c.Path, {}).at(0);
    const std::vector<TMatVar>& without = parts.at(0);
    // Walks the no-subject part in step with the full one, skipping LeaveOut variables, so the two
    // must line up name by name.
    size_t next = 0;
    for (const TMatVar& v : with) {
      const TSubjectRule rule = RowsNaming(v.Name).at(0).Spec->NoSubject;
      if (rule == TSubjectRule::LeaveOut) continue;
      ASSERT_LT(next, without.size()) << c.Name << ": " << v.Name;
      const TMatVar& w = without[next++];
      EXPECT_EQ(w.Name, v.Name) << c.Name;
      if (v.Name == varname::Manifest) continue;  // it names its own outputs
      // Keep must give identical variables; any other rule that is not LeaveOut must give
      // different ones.
      EXPECT_EQ(SameVariable(v, w), rule == TSubjectRule::Keep) << c.Name << ": " << v.Name;
    }
    // Nothing may remain in the no-subject part beyond those matched.
    EXPECT_EQ(next, without.size()) << c.Name;
  }
  for (const TStep& step : StepTable()) {
    for (const TVariableSpec& spec : step.Variables) {
      EXPECT_TRUE(written.contains(&spec)) << spec.Name << " of " << step.Name << " was written by none of the files";
    }
  }
}

TEST(StepTable, NumberedNamesAndTheNamesTheyFit) {
  // Each run of '#' becomes a zero-padded number of at least that width; wider numbers, as 12345,
  // are written in full.
  EXPECT_EQ(NumberedName("PCA_####", 7), "PCA_0007");
  EXPECT_EQ(NumberedName("PCA_####", 12345), "PCA_12345");
  EXPECT_EQ(NumberedName("BEMnodes_#", 2), "BEMnodes_2");
  struct TCase {
    const char* Pattern;
    const char* Name;
    bool Fits;
  };
  // A '#' run fits only digits, at least as many as the run, with nothing after; a pattern without
  // '#' fits only itself.
  const TCase cases[] = {
      {"PCA_####", "PCA_0001", true},  {"PCA_####", "PCA_12345", true}, {"PCA_####", "PCA_001", false},
      {"PCA_####", "PCA_00a1", false}, {"PCA_####", "PCA_0001x", false}, {"BEMnodes_#", "BEMnodes", false},
      {"BEMnodes", "BEMnodes_1", false}, {"MeasId__", "MeasId__", true}, {"MeasId__", "MeasId", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(NameFits(c.Pattern, c.Name), c.Fits) << c.Pattern << " " << c.Name;
}

}  // namespace
}  // namespace quorvel

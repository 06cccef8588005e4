// The variables after raw_data, read back through libmatio: each row builds a
// file tag by tag, converts it (in parts where it says so) and reads what
// the parts hold.
#include <gtest/gtest.h>
#include <matio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fiff/tag_kinds.h"
#include "platform/error.h"
#include "raw_fixture.h"
#include "support/loaded_fiff.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace test;
using TValues = std::vector<double>;
using TTexts = std::vector<std::string>;
using TParts = std::vector<std::vector<TMatVar>>;

// Converts the built file, in parts of at most maxBytes of raw data when
// given, without the subject when asked; the variables of each part.
TParts ConvertParts(const TFiffBuilder& b, int64_t maxBytes = 300000000, bool noSubject = false) {
  TTempDir dir;
  b.WriteTo(dir.File("run.fif"));
  TFiff fiff;
  fiff.LoadFile(dir.File("run.fif"));
  const TRecordingIndex index(fiff);
  TSettings settings = SplitAt(maxBytes);
  settings.NoSubject = noSubject;
  TMatWriter writer;
  TParts parts;
  for (const std::string& path : TConversion(fiff, index, writer, settings).Run()) parts.push_back(ReadMatFile(path));
  return parts;
}

const TMatVar* Find(const std::vector<TMatVar>& vars, const std::string& name) {
  for (const TMatVar& v : vars) {
    if (v.Name == name) return &v;
  }
  return nullptr;
}

TValues ValuesOf(const std::vector<TMatVar>& vars, const std::string& name) {
  const TMatVar* v = Find(vars, name);
  return v != nullptr ? v->Values : TValues{};
}

// One channel at 10 Hz, its first-sample tag, and buffers of the given
// sample counts, a skip of skips[k] buffers before buffer k where given.
TFiffBuilder Recording(int32_t firstSample, const std::vector<int>& samples, const std::vector<int>& skips = {}) {
  TFiffBuilder b;
  b.NChan(1).SFreq(10.0f).ChannelInfo(1, 2, 1, 1, 1, "EEG 001").Int(kind::BlockStart, block::RawData);
  b.Int(kind::FirstSample, firstSample);
  int16_t value = 0;
  for (size_t k = 0; k < samples.size(); ++k) {
    if (k < skips.size() && skips[k] > 0) b.Int(kind::DataSkip, skips[k]);
    b.ShortBuffer(std::vector<int16_t>(static_cast<size_t>(samples[k]), ++value));
  }
  return b.Int(kind::BlockEnd, block::RawData);
}

TEST(SampleNumbersTest, EachPartsFirstSampleAndItsGaps) {
  struct TCase {
    const char* Name;
    TFiffBuilder File;
    int64_t MaxBytes;
    std::vector<TValues> FirstSamples;  // per part
    std::vector<TValues> Gaps;          // per part, column-major (columns, then samples missing)
  };
  const TCase cases[] = {
      {"the first-sample tag", Recording(500, {4, 4}), 300000000, {{500}}, {{}}},
      // A skip before the first buffer moves the first sample on; it is no gap.
      {"a leading skip", Recording(500, {4, 4}, {2}), 300000000, {{508}}, {{}}},
      {"a skip inside", Recording(0, {4, 3, 3}, {0, 0, 2}), 300000000, {{0}}, {{7, 6}}},
      // Parts of two buffers each (12 bytes over 6; the last part empty): a
      // skip before the third buffer ends the first part, and the second
      // part starts after it.
      {"a skip between parts", Recording(100, {3, 3, 3, 3}, {0, 0, 1}), 6, {{100}, {109}, {115}}, {{6, 3}, {}, {}}},
      {"a skip in the second part", Recording(0, {3, 3, 3, 3}, {0, 0, 0, 2}), 6, {{0}, {6}, {18}},
       {{}, {3, 6}, {}}},
  };
  for (const TCase& c : cases) {
    const TParts parts = ConvertParts(c.File, c.MaxBytes);
    ASSERT_EQ(parts.size(), c.FirstSamples.size()) << c.Name;
    for (size_t k = 0; k < parts.size(); ++k) {
      EXPECT_EQ(ValuesOf(parts[k], "FirstSample"), c.FirstSamples[k]) << c.Name << " part " << k + 1;
      EXPECT_EQ(ValuesOf(parts[k], "DataGaps"), c.Gaps[k]) << c.Name << " part " << k + 1;
    }
  }
}

TEST(ChannelDescriptionsTest, TypesUnitsAndCoilsInRawDataRows) {
  struct TChannel {
    int32_t Kind, Coil, UnitCode;
    const char* Type;
    const char* Unit;
  };
  const TChannel channels[] = {
      {1, 3012, 201, "grad", "fT/cm"}, {1, 3024, 112, "mag", "fT"},     {1, 3012, 0, "unknown", "fT/cm"},
      {301, 6002, 112, "ref_meg", "fT"}, {2, 1, 107, "eeg", "uV"},      {2, 6, 107, "csd", "uV"},
      {202, 0, 107, "eog", "V"},       {402, 0, 107, "ecg", "V"},      {3, 0, 107, "stim", "V"},
      {602, 0, 0, "resp", ""},          {700, 0, 0, "chpi", ""},        {1200, 0, 5, "temperature", "K"},
      {4242, 0, -1, "unknown", ""},
  };
  TFiffBuilder b;
  const auto n = static_cast<int32_t>(std::size(channels));
  // One row more than the records: a row without a record.
  b.NChan(n + 1).SFreq(100.0f);
  for (int32_t k = 0; k < n; ++k) {
    const TChannel& c = channels[k];
    b.ChannelInfo(k + 1, c.Kind, 1, 1, c.Coil, "ch " + std::to_string(k + 1), {}, c.UnitCode);
  }
  b.ShortBuffer(std::vector<int16_t>(static_cast<size_t>(n + 1), 1));
  const std::vector<TMatVar> vars = ConvertParts(b).at(0);
  TTexts types, units, labels;
  TValues coils;
  for (int32_t k = 0; k < n; ++k) {
    types.push_back(channels[k].Type);
    units.push_back(channels[k].Unit);
    labels.push_back("ch " + std::to_string(k + 1));
    coils.push_back(channels[k].Coil);
  }
  types.push_back("unknown");
  units.push_back("");
  labels.push_back("");
  ASSERT_NE(Find(vars, "ChanTypes"), nullptr);
  EXPECT_EQ(Find(vars, "ChanTypes")->Cells, types);
  EXPECT_EQ(Find(vars, "ChanUnits")->Cells, units);
  EXPECT_EQ(Find(vars, "ChanLabels")->Cells, labels);
  const TValues got = ValuesOf(vars, "CoilTypes");
  ASSERT_EQ(got.size(), coils.size() + 1);
  EXPECT_EQ(TValues(got.begin(), got.end() - 1), coils);
  EXPECT_TRUE(std::isnan(got.back()));
}

std::vector<uint8_t> Doubles(std::initializer_list<double> values) {
  std::vector<uint8_t> d;
  for (const double v : values) TFiffBuilder::PutBEDouble(d, v);
  return d;
}

TEST(AnnotationsTest, OnsetsFromTheFilesFirstSample) {
  const auto annotated = [](TFiffBuilder b, const std::vector<uint8_t>& origin) -> TFiffBuilder {
    b.Int(kind::BlockStart, block::Annotations).Floats(kind::AnnotationOnsets, {1.5f, 3.0f});
    b.Floats(kind::AnnotationEnds, {1.75f, 3.0f}).Text(kind::Comment, "BAD_blink:start{COLON}end");
    if (!origin.empty()) b.Tag(kind::MeasDate, fifftype::Double, origin);
    return b.Int(kind::BlockEnd, block::Annotations);
  };
  struct TCase {
    const char* Name;
    TFiffBuilder File;
    TValues Onsets;
  };
  const TCase cases[] = {
      // Onsets count from sample 0 (the measurement's start); the file's
      // first sample, 5 at 10 Hz, is half a second on.
      {"no origin", annotated(Recording(5, {2}).MeasDate(100), {}), {1.0, 2.5}},
      {"the measurement date as origin", annotated(Recording(5, {2}).MeasDate(100), Doubles({100, 0})), {1.0, 2.5}},
      // An origin two seconds and 0.25 s after the measurement date.
      {"another origin", annotated(Recording(5, {2}).Ints(kind::MeasDate, {100, 250000}), Doubles({102, 500000})),
       {3.25, 4.75}},
  };
  for (const TCase& c : cases) {
    const std::vector<TMatVar> vars = ConvertParts(c.File).at(0);
    const TValues onsets = ValuesOf(vars, "AnnotOnsets");
    ASSERT_EQ(onsets.size(), c.Onsets.size()) << c.Name;
    for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(onsets[k], c.Onsets[k], 1e-9) << c.Name;
    EXPECT_EQ(ValuesOf(vars, "AnnotDurations"), (TValues{0.25, 0})) << c.Name;
    ASSERT_NE(Find(vars, "AnnotLabels"), nullptr);
    EXPECT_EQ(Find(vars, "AnnotLabels")->Cells, (TTexts{"BAD_blink", "start:end"})) << c.Name;
  }
}

TEST(EventsAndPointsTest, EventRowsAndThePointsKinds) {
  TFiffBuilder b = Recording(0, {2});
  b.Int(kind::BlockStart, block::MneEvents).Ints(kind::MneEventList, {10, 0, 1, 25, 1, 0});
  b.Int(kind::BlockEnd, block::MneEvents).Ints(kind::MneEventList, {99, 9, 9});  // outside: not the list
  b.Tag(kind::HpiSlopes, 4, {}).Ints(kind::DigPoint, {1, 2, 0, 0, 0}).RawTag(kind::DigPoint, 33, 8, 0, {0, 0, 0, 3});
  const std::vector<TMatVar> vars = ConvertParts(b).at(0);
  EXPECT_EQ(ValuesOf(vars, "EventList"), (TValues{10, 25, 0, 1, 1, 0}));
  const TValues kinds = ValuesOf(vars, "DigitKinds");
  ASSERT_EQ(kinds.size(), 4u);
  // A point cut short has no kind.
  EXPECT_EQ(kinds[0], 1);
  EXPECT_TRUE(std::isnan(kinds[1]));
  EXPECT_EQ(kinds[2], 2);
  EXPECT_TRUE(std::isnan(kinds[3]));
}

// An identifier of a block, as a tag of kind.
TFiffBuilder& Id(TFiffBuilder& b, int32_t kind, int32_t machine, int32_t seconds, int32_t microseconds) {
  std::vector<uint8_t> d;
  for (const int32_t v : {0x00010003, machine, 7, seconds, microseconds}) TFiffBuilder::PutBE32(d, static_cast<uint32_t>(v));
  return b.Tag(kind, fifftype::IdStruct, d);
}

TEST(MeasurementTest, DateInUtcAndTheIdentifierTheMeasurementGoesBy) {
  const auto measurement = [](bool date, bool infoParent, int32_t seconds, int32_t microseconds) {
    TFiffBuilder b;
    b.Int(kind::BlockStart, block::Meas);
    Id(b, kind::BlockId, 0x11, 1000, 0);
    b.Int(kind::BlockStart, block::MeasInfo);
    if (infoParent) Id(b, kind::ParentBlockId, 0x22, seconds, microseconds);
    if (date) b.Ints(kind::MeasDate, {1038942070, 720100});
    b.NChan(1).Int(kind::BlockEnd, block::MeasInfo).ShortBuffer({1});
    return b.Int(kind::BlockEnd, block::Meas);
  };
  struct TCase {
    const char* Name;
    TFiffBuilder File;
    const char* Date;  // nullptr: none
    const char* Id;
  };
  const TCase cases[] = {
      {"the recording's date", measurement(true, true, 5, 6), "2002-12-03T19:01:10.720100Z",
       "00000022:00000007 5.000006"},
      {"the information's parent identifier", measurement(false, true, 86399, 999999),
       "1970-01-01T23:59:59.999999Z", "00000022:00000007 86399.999999"},
      {"the measurement block's own identifier", measurement(false, false, 0, 0), "1970-01-01T00:16:40.000000Z",
       "00000011:00000007 1000.000000"},
      {"the stamp that stands for none", measurement(false, true, 0, std::numeric_limits<int32_t>::max()), nullptr,
       "00000022:00000007 0.2147483647"},
  };
  for (const TCase& c : cases) {
    const std::vector<TMatVar> vars = ConvertParts(c.File).at(0);
    const TMatVar* date = Find(vars, "MeasDateUTC");
    if (c.Date == nullptr) {
      EXPECT_EQ(date, nullptr) << c.Name;
    } else {
      ASSERT_NE(date, nullptr) << c.Name;
      EXPECT_EQ(date->Text, c.Date) << c.Name;
    }
    ASSERT_NE(Find(vars, "MeasId__"), nullptr) << c.Name;
    EXPECT_EQ(Find(vars, "MeasId__")->Text, c.Id) << c.Name;
    EXPECT_EQ(Find(vars, "SourceFile")->Text, "run.fif") << c.Name;
  }
}

// The subject is decoded once, and each reader words that one record by its
// own rule: a sex code neither male nor female, a birth day, two dates.
TEST(MeasurementTest, EachReaderWordsTheOneSubjectRecord) {
  constexpr int32_t kMeasured20050614 = 1118707200;  // 00:00 UTC, shown 09:00
  TFiffBuilder b = Recording(0, {2});
  b.Text(kind::FirstName, "John").Text(kind::LastName, "Doe").Int(kind::Sex, 9).Int(kind::BirthDay, 2440753);
  b.Ints(kind::MeasDate, {kMeasured20050614, 250000}).MeasDate(kMeasured20050614 + 86400);
  const std::vector<TMatVar> vars = ConvertParts(b).at(0);
  // "?" for the code, the age at the last date.
  EXPECT_EQ(Find(vars, "Examinee")->Text, "John Doe(35Y?)");
  TTexts exam_dates;
  for (const TMatVar& v : vars) {
    if (v.Name == "ExamDate") exam_dates.push_back(v.Text);
  }
  EXPECT_EQ(exam_dates, (TTexts{"2005/06/14 09:00:00", "2005/06/15 09:00:00"}));
  // The first date, with its microseconds.
  EXPECT_EQ(Find(vars, "MeasDateUTC")->Text, "2005-06-14T00:00:00.250000Z");
  // "F" for every code but male; the age where the first date makes it known.
  TTempDir dir;
  const std::vector<std::string> summary = SummaryLines(*LoadBuilt(b, dir));
  const TTexts general(std::find(summary.begin(), summary.end(), "****** general information ******"), summary.end());
  ASSERT_GE(general.size(), 5u);
  EXPECT_EQ(TTexts(general.begin(), general.begin() + 5),
            (TTexts{"****** general information ******", "measured date = 2005/06/14 09:00:00", "",
                    "****** general information ******", "measured date = 2005/06/15 09:00:00"}));
  EXPECT_NE(std::find(summary.begin(), summary.end(), "John DoeF 34"), summary.end());
}

TEST(MeasurementTest, WithoutTheSubjectNoNameOrDate) {
  TFiffBuilder b = Recording(0, {2});
  b.MeasDate(1000).Text(kind::FirstName, "Ann").Text(kind::LastName, "Lee");
  const std::vector<TMatVar> with = ConvertParts(b).at(0);
  const std::vector<TMatVar> without = ConvertParts(b, 300000000, true).at(0);
  EXPECT_EQ(VarNames(without), "ChInform ChanName CalXRnge raw_data ChanLabels ChanTypes ChanUnits CoilTypes "
                               "FirstSample SourceFile MeasId__ Manifest");
  // The identifier holds a time: it is given as a digest, still one per measurement.
  const std::string digest = Find(without, "MeasId__")->Text;
  EXPECT_TRUE(digest.starts_with("digest ")) << digest;
  EXPECT_EQ(digest.size(), 23u);
  EXPECT_NE(digest, Find(with, "MeasId__")->Text);
  EXPECT_EQ(Find(ConvertParts(b, 300000000, true).at(0), "MeasId__")->Text, digest);
}

}  // namespace
}  // namespace quorvel

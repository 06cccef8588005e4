// The measurement-information variables written before the raw data: channel
// locations, projection vectors, digitised points, transformations, channel
// names, bad channels, the examination date and the examinee.
#include <optional>

#include "convert/steps.h"
#include "fiff/codes.h"
#include "fiff/tag_kinds.h"
#include "matfile/mat_array.h"
#include "platform/format.h"

namespace quorvel {

namespace {

const TChannelInfo& TakenChannel(const TRecordingIndex& index, int32_t k) {
  return index.Channels().Records[static_cast<size_t>(index.Channels().Taken[static_cast<size_t>(k)])].Info;
}

// The values of a bad-channel tag, as doubles.
void WriteBadChannels(const TStepInput& in, int32_t i) {
  const auto n = static_cast<int32_t>(in.Source.DataBytesInFile(i) / 4);
  TMatArray bad(in.Writer, TMatClass::Double, "BadChanl", {.Rows = 1, .Columns = n});
  in.Source.SeekData(i);
  for (int32_t k = 0; k < n; ++k) bad.PutDouble(in.Source.ReadInt());
  bad.Finish();
}

}  // namespace

void WriteChannelInformation(const TStepInput& in) {
  const auto n = static_cast<int32_t>(in.Index.Channels().Taken.size());
  if (n == 0) return;
  TMatArray matrix(in.Writer, TMatClass::Double, "ChInform", {.Rows = TChannelInfo::kLocationValues, .Columns = n});
  for (int32_t k = 0; k < n; ++k) {
    for (const double value : TakenChannel(in.Index, k).Loc) matrix.PutDouble(value);
  }
  matrix.Finish();
}

void WriteProjectionVectors(const TStepInput& in) {
  int counter = 0;
  for (const TProjection& p : in.Index.Projections()) {
    const auto n = static_cast<int32_t>(p.Values);
    TMatArray vector(in.Writer, TMatClass::Double, "PCA_" + FormatFloat("0000", ++counter),
                     {.Rows = n, .Columns = 1});
    in.Source.SeekData(p.Tag);
    for (int32_t k = 0; k < n; ++k) vector.PutDouble(in.Source.ReadFloat());
    vector.Finish();
  }
}

void WriteDigitizedPoints(const TStepInput& in) {
  const std::vector<TPointRecord>& points = in.Index.Points();
  if (points.empty()) return;
  // Column 1 all x, column 2 all y, column 3 all z.
  TMatArray matrix(in.Writer, TMatClass::Double, "DigitPts",
                   {.Rows = static_cast<int32_t>(points.size()), .Columns = 3});
  for (const TPointRecord& p : points) matrix.PutDouble(p.Point.X);
  for (const TPointRecord& p : points) matrix.PutDouble(p.Point.Y);
  for (const TPointRecord& p : points) matrix.PutDouble(p.Point.Z);
  matrix.Finish();
}

void WriteTransformations(const TStepInput& in) {
  for (const TTransformation& transformation : in.Index.Transformations()) {
    const TCoordTrans& t = transformation.Trans;
    const bool device_to_head = t.From == frame::Device && t.To == frame::Head;
    if (!device_to_head && !(t.From == frame::Head && t.To == frame::Mri)) continue;
    double elements[TCoordTrans::kValues];
    t.ToMatrix(elements);
    TMatArray matrix(in.Writer, TMatClass::Double, device_to_head ? "MEG2HEAD" : "HEAD2MRI",
                     {.Rows = 3, .Columns = 8});
    for (const double value : elements) matrix.PutDouble(value);
    matrix.Finish();
    // The first device-to-head transformation ends the walk: head-to-MRI
    // ones after it are not written.
    if (device_to_head) return;
  }
}

// The cell array declares exactly the channels taken and is written where
// the first of them lies among the bad-channel tags, so that a bad-channel
// tag among the channel tags follows it.
void WriteChannelNames(const TStepInput& in) {
  const TChannels& channels = in.Index.Channels();
  const int32_t first_channel =
      channels.Taken.empty() ? kNoTag : channels.Records[static_cast<size_t>(channels.Taken.front())].Tag;
  bool names_written = false;
  auto write_names = [&] {
    std::vector<std::string> names;
    for (int32_t k = 0; k < static_cast<int32_t>(channels.Taken.size()); ++k) {
      names.push_back(TakenChannel(in.Index, k).Name);
    }
    in.Writer.WriteTextCells("ChanName", names, TMatWriter::TCellText::EightCharacters);
    names_written = true;
  };
  for (const int32_t i : in.Index.BadChannelTags()) {
    if (first_channel != kNoTag && !names_written && i > first_channel) write_names();
    WriteBadChannels(in, i);
  }
  if (first_channel != kNoTag && !names_written) write_names();
  // The bad channels of a name list, each name whole.
  const std::vector<std::string>& bad_names = in.Index.BadChannelNames().Names;
  if (!bad_names.empty()) in.Writer.WriteTextCells("BadNames", bad_names, TMatWriter::TCellText::Whole);
}

void WriteExamDate(const TStepInput& in) {
  for (const int32_t i : in.Index.Subject().Dates) in.Writer.WriteText("ExamDate", SecondsDateText(in.Source.TagInt(i)));
}

void WriteExaminee(const TStepInput& in) {
  const TSubject& s = in.Index.Subject();
  const auto text = [&](int32_t tag) { return tag == kNoTag ? std::string() : in.Source.TagText(tag); };
  const std::string first = text(s.FirstName), middle = text(s.MiddleName), last = text(s.LastName);
  const std::string joined = middle.empty() ? first + " " + last : first + " " + middle + " " + last;
  if (joined.empty() || joined == " " || joined == "  ") return;
  std::optional<TDateTimeFields> measured, born;
  if (!s.Dates.empty()) measured = SecondsMoment(in.Source.TagInt(s.Dates.back()));
  if (s.BirthDay != kNoTag) born = JulianMoment(in.Source.TagInt(s.BirthDay));
  // Without both dates no age can be given: the name stands alone.
  if ((s.Sex == kNoTag && s.BirthDay == kNoTag) || !measured || !born) {
    in.Writer.WriteText("Examinee", joined);
    return;
  }
  const int age = AgeInYears(*measured, *born);
  if (age == -1) {
    in.Writer.WriteText("Examinee", joined);
    return;
  }
  std::string sex;
  if (s.Sex != kNoTag) {
    const int32_t code = in.Source.TagInt(s.Sex);
    sex = code == subject::Male ? "M" : code == subject::Female ? "F" : "?";
  }
  in.Writer.WriteText("Examinee", joined + "(" + std::to_string(age) + "Y" + sex + ")");
}

}  // namespace quorvel

// The measurement-information variables written before the raw data: channel
// locations, projection vectors, digitised points, transformations, channel
// names, bad channels, the examination date and the examinee.
#include <optional>
#include <utility>

#include "convert/steps.h"
#include "fiff/codes.h"
#include "fiff/tag_kinds.h"
#include "platform/format.h"

namespace quorvel {

namespace {

// The values of the k-th channel taken, read from its record's tag.
TChannelInfo TakenChannel(const TStepInput& in, size_t k) {
  return in.Index.Channels().Info(in.Source, static_cast<size_t>(in.Index.Channels().Taken[k]));
}

// The values of a bad-channel tag, as doubles.
TVariable BadChannels(const TStepInput& in, int32_t i) {
  const auto n = static_cast<int32_t>(in.Source.DataBytesInFile(i) / 4);
  return NumericVariable("BadChanl", TMatClass::Double, {.Rows = 1, .Columns = n}, [&in, i, n](TMatArray& bad) {
    in.Source.SeekData(i);
    for (int32_t k = 0; k < n; ++k) bad.PutDouble(in.Source.ReadInt());
  });
}

}  // namespace

TVariables ChannelInformation(const TStepInput& in) {
  const auto n = static_cast<int32_t>(in.Index.Channels().Taken.size());
  if (n == 0) return {};
  return {NumericVariable("ChInform", TMatClass::Double, {.Rows = TChannelInfo::kLocationValues, .Columns = n},
                          [&in, n](TMatArray& matrix) {
                            for (int32_t k = 0; k < n; ++k) {
                              for (const double value : TakenChannel(in, static_cast<size_t>(k)).Loc) {
                                matrix.PutDouble(value);
                              }
                            }
                          })};
}

TVariables ProjectionVectors(const TStepInput& in) {
  TVariables variables;
  for (const TProjection& p : in.Index.Projections()) {
    const auto n = static_cast<int32_t>(p.Values);
    const int32_t tag = p.Tag;
    variables.push_back(NumericVariable("PCA_" + FormatFloat("0000", static_cast<double>(variables.size() + 1)),
                                        TMatClass::Double, {.Rows = n, .Columns = 1}, [&in, tag, n](TMatArray& vector) {
                                          in.Source.SeekData(tag);
                                          for (int32_t k = 0; k < n; ++k) vector.PutDouble(in.Source.ReadFloat());
                                        }));
  }
  return variables;
}

// Column 1 all x, column 2 all y, column 3 all z.
TVariables DigitizedPoints(const TStepInput& in) {
  const std::vector<TPointRecord>& points = in.Index.Points();
  if (points.empty()) return {};
  return {NumericVariable("DigitPts", TMatClass::Double, {.Rows = static_cast<int32_t>(points.size()), .Columns = 3},
                          [&points](TMatArray& matrix) {
                            for (const TPointRecord& p : points) matrix.PutDouble(p.Point.X);
                            for (const TPointRecord& p : points) matrix.PutDouble(p.Point.Y);
                            for (const TPointRecord& p : points) matrix.PutDouble(p.Point.Z);
                          })};
}

// Each head-to-MRI transformation before the first device-to-head one, and
// that first device-to-head one; none after it.
TVariables Transformations(const TStepInput& in) {
  TVariables variables;
  for (const TTransformation& transformation : in.Index.Transformations()) {
    const TCoordTrans& t = transformation.Trans;
    const bool device_to_head = t.From == frame::Device && t.To == frame::Head;
    if (!device_to_head && !(t.From == frame::Head && t.To == frame::Mri)) continue;
    variables.push_back(NumericVariable(device_to_head ? "MEG2HEAD" : "HEAD2MRI", TMatClass::Double,
                                        {.Rows = 3, .Columns = 8}, [&t](TMatArray& matrix) {
                                          double elements[TCoordTrans::kValues];
                                          t.ToMatrix(elements);
                                          for (const double value : elements) matrix.PutDouble(value);
                                        }));
    if (device_to_head) break;
  }
  return variables;
}

// The cell array declares exactly the channels taken and stands where the
// first of them lies among the bad-channel tags, so that a bad-channel tag
// among the channel tags follows it; the bad channels of a name list follow
// them all, each name whole.
TVariables ChannelNames(const TStepInput& in) {
  const TChannels& channels = in.Index.Channels();
  const int32_t first_channel =
      channels.Taken.empty() ? kNoTag : channels.Records[static_cast<size_t>(channels.Taken.front())].Tag;
  TVariables variables;
  bool names_placed = false;
  auto place_names = [&] {
    std::vector<std::string> names;
    for (size_t k = 0; k < channels.Taken.size(); ++k) names.push_back(TakenChannel(in, k).Name);
    variables.push_back(CellVariable("ChanName", std::move(names), TMatWriter::TCellText::EightCharacters));
    names_placed = true;
  };
  for (const int32_t i : in.Index.BadChannelTags()) {
    if (first_channel != kNoTag && !names_placed && i > first_channel) place_names();
    variables.push_back(BadChannels(in, i));
  }
  if (first_channel != kNoTag && !names_placed) place_names();
  const std::vector<std::string>& bad_names = in.Index.BadChannelNames().Names;
  if (!bad_names.empty()) {
    variables.push_back(CellVariable("BadNames", bad_names));
  }
  return variables;
}

TVariables ExamDate(const TStepInput& in) {
  TVariables variables;
  for (const int32_t i : in.Index.Subject().Dates) {
    variables.push_back(TextVariable("ExamDate", SecondsDateText(in.Source.TagInt(i).value())));
  }
  return variables;
}

TVariables Examinee(const TStepInput& in) {
  const TSubject& s = in.Index.Subject();
  const auto text = [&](int32_t tag) { return tag == kNoTag ? std::string() : in.Source.TagText(tag); };
  const std::string first = text(s.FirstName), middle = text(s.MiddleName), last = text(s.LastName);
  const std::string joined = middle.empty() ? first + " " + last : first + " " + middle + " " + last;
  if (joined.empty() || joined == " " || joined == "  ") return {};
  std::optional<TDateTimeFields> measured, born;
  if (!s.Dates.empty()) measured = SecondsMoment(in.Source.TagInt(s.Dates.back()).value());
  if (s.BirthDay != kNoTag) born = JulianMoment(in.Source.TagInt(s.BirthDay).value());
  // Without both dates no age can be given: the name stands alone.
  if ((s.Sex == kNoTag && s.BirthDay == kNoTag) || !measured || !born) return {TextVariable("Examinee", joined)};
  const int age = AgeInYears(*measured, *born);
  if (age == -1) return {TextVariable("Examinee", joined)};
  std::string sex;
  if (s.Sex != kNoTag) {
    const int32_t code = in.Source.TagInt(s.Sex).value();
    sex = code == subject::Male ? "M" : code == subject::Female ? "F" : "?";
  }
  return {TextVariable("Examinee", joined + "(" + std::to_string(age) + "Y" + sex + ")")};
}

}  // namespace quorvel

// The measurement-information variables written before the raw data: channel
// locations, projection vectors, digitised points, transformations, channel
// names, bad channels, the examination date and the examinee.
#include <utility>

#include "convert/steps.h"
#include "fiff/subject_texts.h"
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
  return NumericVariable(varname::BadChanl, TMatClass::Double, {.Rows = 1, .Columns = n}, [&in, i, n](TMatArray& bad) {
    in.Source.SeekData(i);
    for (int32_t k = 0; k < n; ++k) bad.PutDouble(in.Source.ReadInt());
  });
}

}  // namespace

void ChannelInformation(const TStepInput& in, const TVariableSink& put) {
  const auto n = static_cast<int32_t>(in.Index.Channels().Taken.size());
  if (n == 0) return;
  put(NumericVariable(varname::ChInform, TMatClass::Double, {.Rows = TChannelInfo::kLocationValues, .Columns = n},
                          [&in, n](TMatArray& matrix) {
                            for (int32_t k = 0; k < n; ++k) {
                              for (const double value : TakenChannel(in, static_cast<size_t>(k)).Loc) {
                                matrix.PutDouble(value);
                              }
                            }
                          }));
}

void ProjectionVectors(const TStepInput& in, const TVariableSink& put) {
  int64_t number = 0;
  for (const TProjection& p : in.Index.Projections()) {
    const auto n = static_cast<int32_t>(p.Values);
    const int32_t tag = p.Tag;
    put(NumericVariable(NumberedName(varname::ProjectionVector, ++number),
                                        TMatClass::Double, {.Rows = n, .Columns = 1}, [&in, tag, n](TMatArray& vector) {
                                          in.Source.SeekData(tag);
                                          for (int32_t k = 0; k < n; ++k) vector.PutDouble(in.Source.ReadFloat());
                                        }));
  }
}

// Column 1 all x, column 2 all y, column 3 all z.
void DigitizedPoints(const TStepInput& in, const TVariableSink& put) {
  const std::vector<TPointRecord>& points = in.Index.Points();
  if (points.empty()) return;
  put(NumericVariable(varname::DigitPts, TMatClass::Double, {.Rows = static_cast<int32_t>(points.size()), .Columns = 3},
                          [&points](TMatArray& matrix) {
                            for (const TPointRecord& p : points) matrix.PutDouble(p.Point.X);
                            for (const TPointRecord& p : points) matrix.PutDouble(p.Point.Y);
                            for (const TPointRecord& p : points) matrix.PutDouble(p.Point.Z);
                          }));
}

// Each head-to-MRI transformation before the first device-to-head one, and
// that first device-to-head one; none after it.
void Transformations(const TStepInput& in, const TVariableSink& put) {
  for (const TTransformation& t : in.Index.Transformations()) {
    const bool device_to_head = t.From == frame::Device && t.To == frame::Head;
    if (!device_to_head && !(t.From == frame::Head && t.To == frame::Mri)) continue;
    put(NumericVariable(device_to_head ? varname::Meg2Head : varname::Head2Mri, TMatClass::Double,
                                        {.Rows = 3, .Columns = 8}, [&in, &t](TMatArray& matrix) {
                                          double elements[TCoordTrans::kValues];
                                          ReadCoordTrans(in.Source, t.Tag).ToMatrix(elements);
                                          for (const double value : elements) matrix.PutDouble(value);
                                        }));
    if (device_to_head) break;
  }
}

// The cell array declares exactly the channels taken and stands where the
// first of them lies among the bad-channel tags, so that a bad-channel tag
// among the channel tags follows it; the bad channels of a name list follow
// them all, each name whole.
void ChannelNames(const TStepInput& in, const TVariableSink& put) {
  const TChannels& channels = in.Index.Channels();
  const int32_t first_channel =
      channels.Taken.empty() ? kNoTag : channels.Records[static_cast<size_t>(channels.Taken.front())].Tag;
  bool names_placed = false;
  auto place_names = [&] {
    put(CellVariable(varname::ChanName, channels.Taken.size(), [&in](size_t k) { return TakenChannel(in, k).Name; },
                     TMatWriter::TCellText::EightCharacters));
    names_placed = true;
  };
  for (const int32_t i : in.Index.BadChannelTags()) {
    if (first_channel != kNoTag && !names_placed && i > first_channel) place_names();
    put(BadChannels(in, i));
  }
  if (first_channel != kNoTag && !names_placed) place_names();
  const TBadChannels& bad = in.Index.BadChannelNames();
  if (bad.NameCount() > 0) {
    put(CellVariable(varname::BadNames, bad.NameCount(), [&bad](size_t k) { return std::string(bad.Name(k)); }));
  }
}

void ExamDate(const TStepInput& in, const TVariableSink& put) {
  for (const TMeasurementDate& date : in.Index.Subject().Dates) put(TextVariable(varname::ExamDate, DateText(date)));
}

void Examinee(const TStepInput& in, const TVariableSink& put) {
  const TSubject& s = in.Index.Subject();
  const auto text = [&](int32_t tag) { return tag == kNoTag ? std::string() : in.Source.TagText(tag); };
  const std::string first = text(s.FirstName), middle = text(s.MiddleName), last = text(s.LastName);
  const std::string joined = middle.empty() ? first + " " + last : first + " " + middle + " " + last;
  if (joined.empty() || joined == " " || joined == "  ") return;
  put(TextVariable(varname::Examinee, joined + ExamineeAgeAndSex(s)));
}

}  // namespace quorvel

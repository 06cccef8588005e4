// The measurement-information variables written before the raw data: channel
// locations, projection vectors, digitised points, transformations, channel
// names, bad channels, the examination date and the examinee.
#include <algorithm>
#include <optional>

#include "convert/conversion.h"
#include "fiff/codes.h"
#include "fiff/records.h"
#include "fiff/tag_kinds.h"
#include "matfile/mat_array.h"
#include "platform/format.h"

namespace quorvel {

namespace {

constexpr int32_t kMatrixTrailerValues = 3;  // dimensions after a matrix's values

}  // namespace

std::vector<int32_t> TConversion::AcceptedChannels() {
  std::vector<int32_t> accepted;
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    if (Source.Tag(i).Kind != kind::ChInfo) continue;
    // A channel is taken when its scan number exceeds the number taken before
    // it; a repeated set starting again at 1 is not taken a second time.
    if (Source.TagInt(i) > static_cast<int64_t>(accepted.size())) accepted.push_back(i);
  }
  return accepted;
}

void TConversion::WriteChannelInformation() {
  const std::vector<int32_t> channels = AcceptedChannels();
  if (channels.empty()) return;
  TMatArray matrix(Form2, TMatClass::Double, "ChInform", static_cast<int32_t>(channels.size()),
                   TChannelInfo::kLocationValues);
  for (const int32_t i : channels) {
    for (const double value : ReadChannelInfo(Source, i).Loc) matrix.PutDouble(value);
  }
  matrix.Finish();
}

void TConversion::WriteProjectionVectors() {
  int counter = 0;
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    const TTagEntry& e = Source.Tag(i);
    if (e.Kind == kind::SFreq) return;
    if (e.Kind != kind::ProjVectors) continue;
    ++counter;
    // The values come before the matrix's three dimension words; a tag too
    // short to hold them gives an empty vector, and only values the file
    // holds are taken.
    const auto n = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{e.Size} / 4 - kMatrixTrailerValues, 0, Source.DataBytesInFile(i) / 4));
    TMatArray vector(Form2, TMatClass::Double, "PCA_" + FormatFloat("0000", counter), 1, n);
    Source.SeekData(i);
    for (int32_t k = 0; k < n; ++k) vector.PutDouble(Source.ReadFloat());
    vector.Finish();
  }
}

void TConversion::WriteDigitizedPoints() {
  std::vector<TDigitizedPoint> points;
  bool slopes_seen = false;
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    const int32_t k = Source.Tag(i).Kind;
    // Points count only after the first HPI slopes.
    if (k == kind::HpiSlopes) slopes_seen = true;
    if (k == kind::DigPoint && slopes_seen) points.push_back(ReadDigitizedPoint(Source, i));
  }
  if (points.empty()) return;
  // Column 1 all x, column 2 all y, column 3 all z.
  TMatArray matrix(Form2, TMatClass::Double, "DigitPts", 3, static_cast<int32_t>(points.size()));
  for (const TDigitizedPoint& p : points) matrix.PutDouble(p.X);
  for (const TDigitizedPoint& p : points) matrix.PutDouble(p.Y);
  for (const TDigitizedPoint& p : points) matrix.PutDouble(p.Z);
  matrix.Finish();
}

void TConversion::WriteTransformations() {
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    if (Source.Tag(i).Kind != kind::CoordTrans) continue;
    const TCoordTrans t = ReadCoordTrans(Source, i);
    const bool device_to_head = t.From == frame::Device && t.To == frame::Head;
    if (!device_to_head && !(t.From == frame::Head && t.To == frame::Mri)) continue;
    double elements[TCoordTrans::kValues];
    t.ToMatrix(elements);
    TMatArray matrix(Form2, TMatClass::Double, device_to_head ? "MEG2HEAD" : "HEAD2MRI", 8, 3);
    for (const double value : elements) matrix.PutDouble(value);
    matrix.Finish();
    // The first device-to-head transformation ends the walk: head-to-MRI
    // ones after it are not written.
    if (device_to_head) return;
  }
}

void TConversion::WriteChannelNames() {
  // The cell array declares exactly the accepted channels, whatever the
  // channel count tag says, and is written whole at the first accepted
  // channel, so a bad-channel tag among the channel tags follows it.
  const std::vector<int32_t> channels = AcceptedChannels();
  const int32_t first_channel = channels.empty() ? -1 : channels.front();
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    const TTagEntry& e = Source.Tag(i);
    if (i == first_channel) {
      Form2.BeginCellColumn("ChanName", static_cast<int32_t>(channels.size()));
      for (const int32_t c : channels) Form2.WriteCellString(ReadChannelInfo(Source, c).Name);
    } else if (e.Kind == kind::BadChannels) {
      const auto n = static_cast<int32_t>(Source.DataBytesInFile(i) / 4);
      TMatArray bad(Form2, TMatClass::Double, "BadChanl", n, 1);
      Source.SeekData(i);
      for (int32_t k = 0; k < n; ++k) bad.PutDouble(Source.ReadInt());
      bad.Finish();
    }
  }
}

void TConversion::WriteExamDate() {
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    if (Source.Tag(i).Kind != kind::MeasDate) continue;
    Form2.WriteCharVariable("ExamDate", SecondsDateText(Source.TagInt(i)));
  }
}

void TConversion::WriteExaminee() {
  std::string first, middle, last, sex;
  std::optional<TDateTimeFields> measured, born;
  bool sex_met = false, birth_met = false;
  for (int32_t i = 0; i < Source.FTagCount; ++i) {
    switch (Source.Tag(i).Kind) {
      case kind::MeasDate: measured = SecondsMoment(Source.TagInt(i)); break;
      case kind::FirstName: first = Source.TagText(i); break;
      case kind::MiddleName: middle = Source.TagText(i); break;
      case kind::LastName: last = Source.TagText(i); break;
      case kind::BirthDay:
        born = JulianMoment(Source.TagInt(i));
        birth_met = true;
        break;
      case kind::Sex: {
        const int32_t code = Source.TagInt(i);
        sex = code == subject::Male ? "M" : code == subject::Female ? "F" : "?";
        sex_met = true;
        break;
      }
      default:
        break;
    }
  }
  const std::string joined = middle.empty() ? first + " " + last : first + " " + middle + " " + last;
  if (joined.empty() || joined == " " || joined == "  ") return;
  // Without both dates no age can be given: the name stands alone.
  if ((!sex_met && !birth_met) || !measured || !born) {
    Form2.WriteCharVariable("Examinee", joined);
    return;
  }
  const int age = AgeInYears(*measured, *born);
  if (age == -1) {
    Form2.WriteCharVariable("Examinee", joined);
  } else {
    Form2.WriteCharVariable("Examinee", joined + "(" + std::to_string(age) + "Y" + sex + ")");
  }
}

}  // namespace quorvel

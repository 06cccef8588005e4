// The measurement-information variables written before the raw data: channel
// locations, projection vectors, digitised points, transformations, channel
// names, bad channels, the examination date and the examinee.
#include <algorithm>
#include <optional>

#include "convert/conversion.h"
#include "fiff/tag_kinds.h"
#include "platform/format.h"

namespace quorvel {

namespace {

// Offsets counted from a tag's header.
constexpr int32_t kChannelLocationOffset = 40;  // 12 singles of a channel information record
constexpr int32_t kChannelNameOffset = 96;      // its name; the first 8 bytes are used
constexpr int32_t kChannelNameBytes = 8;
constexpr int32_t kPointCoordinatesOffset = 24; // x, y, z of a digitised point
constexpr int32_t kLocationValues = 12;
constexpr int32_t kMatrixTrailerValues = 3;     // dimensions after a matrix's values

// Element index of the j-th value read of a transformation in the 3 x 8
// column-major matrix: rotation, translation, inverse rotation, inverse
// translation, one column each for the translations.
constexpr int kTransformationLayout[24] = {0,  3,  6,  1,  4,  7,  2,  5,  8,  9,  10, 11,
                                           12, 15, 18, 13, 16, 19, 14, 17, 20, 21, 22, 23};

}  // namespace

void TConversion::WriteDoubleMatrix(const std::string& name, int32_t columns, int32_t rows,
                                    const std::function<double(int64_t)>& value) {
  Form2.BeginDoubleMatrix(name, columns, rows);
  const int64_t count = int64_t{columns} * rows;
  constexpr int64_t kPerPiece = TForm2::kMatBufferSize / 8;
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min(count - done, kPerPiece);
    for (int64_t k = 0; k < n; ++k) Form2.PutDouble(static_cast<size_t>(8 * k), value(done + k));
    Form2.WriteBuffer(static_cast<size_t>(8 * n));
    done += n;
  }
}

int32_t TConversion::AcceptChannels(int32_t offset) {
  FoundCounter = 0;
  PositionList.clear();
  int32_t first = -1;
  for (int32_t i = 0; i < Fiff.FTagCount; ++i) {
    const TTagEntry& e = Fiff.FTags[static_cast<size_t>(i)];
    if (e.Kind != kind::ChInfo) continue;
    Fiff.SeekData(i);
    // A repeated set of channel information starts again at scan number 1
    // and is not taken a second time.
    if (Fiff.ReadInt() <= FoundCounter) continue;
    if (first < 0) first = i;
    PositionList.push_back(e.Position + offset);
    ++FoundCounter;
  }
  return first;
}

void TConversion::ReadTransformation(double (&elements)[24]) {
  for (int j = 0; j < 24; ++j) elements[kTransformationLayout[j]] = Fiff.ReadFloat();
}

void TConversion::WriteChannelInformation() {
  AcceptChannels(kChannelLocationOffset);
  if (FoundCounter == 0) return;
  WriteDoubleMatrix("ChInform", FoundCounter, kLocationValues, [this](int64_t k) {
    if (k % kLocationValues == 0) Fiff.SetPosition(PositionList[static_cast<size_t>(k / kLocationValues)]);
    return Fiff.ReadFloat();
  });
}

void TConversion::WriteProjectionVectors() {
  FoundCounter = 0;
  for (int32_t i = 0; i < Fiff.FTagCount; ++i) {
    const TTagEntry& e = Fiff.FTags[static_cast<size_t>(i)];
    if (e.Kind == kind::SFreq) return;
    if (e.Kind != kind::ProjVectors) continue;
    ++FoundCounter;
    // The values come before the matrix's three dimension words; a tag too
    // short to hold them gives an empty vector.
    const int32_t n = std::max(e.Size / 4 - kMatrixTrailerValues, 0);
    Fiff.SeekData(i);
    WriteDoubleMatrix("PCA_" + FormatFloat("0000", FoundCounter), 1, n,
                      [this](int64_t) { return Fiff.ReadFloat(); });
  }
}

void TConversion::WriteDigitizedPoints() {
  FoundCounter = 0;
  ScanFlag = false;
  PositionList.clear();
  for (int32_t i = 0; i < Fiff.FTagCount; ++i) {
    const TTagEntry& e = Fiff.FTags[static_cast<size_t>(i)];
    // Points count only after the first HPI slopes.
    if (e.Kind == kind::HpiSlopes) ScanFlag = true;
    if (e.Kind == kind::DigPoint && ScanFlag) {
      PositionList.push_back(e.Position + kPointCoordinatesOffset);
      ++FoundCounter;
    }
  }
  if (FoundCounter == 0) return;
  const int64_t points = FoundCounter;
  // Column 1 all x, column 2 all y, column 3 all z.
  WriteDoubleMatrix("DigitPts", 3, FoundCounter, [this, points](int64_t k) {
    const int64_t axis = k / points;
    Fiff.SetPosition(int64_t{PositionList[static_cast<size_t>(k % points)]} + 4 * axis);
    return Fiff.ReadFloat();
  });
}

void TConversion::WriteTransformations() {
  // The first device-to-head transformation ends the walk: head-to-MRI ones
  // after it are not written.
  ScanFlag = true;
  for (int32_t i = 0; i < Fiff.FTagCount && ScanFlag; ++i) {
    if (Fiff.FTags[static_cast<size_t>(i)].Kind != kind::CoordTrans) continue;
    Fiff.SeekData(i);
    const int32_t from = Fiff.ReadInt();
    const int32_t to = Fiff.ReadInt();
    std::string name;
    if (from == frame::Device && to == frame::Head) {
      ScanFlag = false;
      name = "MEG2HEAD";
    } else if (from == frame::Head && to == frame::Mri) {
      name = "HEAD2MRI";
    } else {
      continue;
    }
    double elements[24];
    ReadTransformation(elements);
    WriteDoubleMatrix(name, 8, 3, [&elements](int64_t k) { return elements[k]; });
  }
}

void TConversion::WriteChannelNames() {
  // The cell array declares exactly the accepted channels, whatever the
  // channel count tag says, and is written whole at the first accepted
  // channel, so a bad-channel tag among the channel tags follows it.
  const int32_t first_channel = AcceptChannels(kChannelNameOffset);
  for (int32_t i = 0; i < Fiff.FTagCount; ++i) {
    const TTagEntry& e = Fiff.FTags[static_cast<size_t>(i)];
    if (i == first_channel) {
      Form2.BeginCellColumn("ChanName", FoundCounter);
      for (const int32_t position : PositionList) {
        Fiff.SetPosition(position);
        Form2.WriteCellString(Fiff.ReadString(kChannelNameBytes));
      }
    } else if (e.Kind == kind::BadChannels) {
      const int32_t n = std::max(e.Size / 4, 0);
      Fiff.SeekData(i);
      WriteDoubleMatrix("BadChanl", n, 1, [this](int64_t) { return static_cast<double>(Fiff.ReadInt()); });
    }
  }
}

void TConversion::WriteExamDate() {
  for (int32_t i = 0; i < Fiff.FTagCount; ++i) {
    if (Fiff.FTags[static_cast<size_t>(i)].Kind != kind::MeasDate) continue;
    Fiff.SeekData(i);
    Form2.WriteCharVariable("ExamDate", Fiff.SecondsDateText());
  }
}

void TConversion::WriteExaminee() {
  std::string measured, first, middle, last, sex;
  TDateTimeFields measured_at;
  std::optional<TDateTimeFields> born;
  bool sex_met = false, birth_met = false;
  for (int32_t i = 0; i < Fiff.FTagCount; ++i) {
    const TTagEntry& e = Fiff.FTags[static_cast<size_t>(i)];
    Fiff.SeekData(i);
    switch (e.Kind) {
      case kind::MeasDate: measured = Fiff.SecondsDateText(&measured_at); break;
      case kind::FirstName: first = Fiff.ReadString(e.Size); break;
      case kind::MiddleName: middle = Fiff.ReadString(e.Size); break;
      case kind::LastName: last = Fiff.ReadString(e.Size); break;
      case kind::BirthDay:
        Fiff.JulianDateText(&born);
        birth_met = true;
        break;
      case kind::Sex: {
        const int32_t code = Fiff.ReadInt();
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
  if ((!sex_met && !birth_met) || measured.empty() || !born) {
    Form2.WriteCharVariable("Examinee", joined);
    return;
  }
  const int age = AgeInYears(measured_at, *born);
  if (age == -1) {
    Form2.WriteCharVariable("Examinee", joined);
  } else {
    Form2.WriteCharVariable("Examinee", joined + "(" + std::to_string(age) + "Y" + sex + ")");
  }
}

}  // namespace quorvel

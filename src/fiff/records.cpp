#include "fiff/records.h"

#include <algorithm>
#include <limits>

#include "fiff/codes.h"
#include "fiff/tag_kinds.h"
#include "fiff/tag_source.h"
#include "platform/endian.h"

namespace quorvel {

namespace {

// Element index of the j-th value of a transformation in the 3 x 8
// column-major matrix.
constexpr int kTransformationLayout[TCoordTrans::kValues] = {0,  3,  6,  1,  4,  7,  2,  5,  8,  9,  10, 11,
                                                              12, 15, 18, 13, 16, 19, 14, 17, 20, 21, 22, 23};

int32_t Int(const uint8_t* p) { return static_cast<int32_t>(LoadBE32(p)); }

// The record's bytes from the first data byte of tag i.
template <size_t N>
void ReadRecord(TTagSource& source, int32_t i, uint8_t (&bytes)[N]) {
  source.SeekData(i);
  source.ReadBytes(bytes, N);
}
double Single(const uint8_t* p) { return static_cast<double>(LoadBEFloat(p)); }

}  // namespace

unsigned SampleBytes(int32_t dataType) {
  switch (dataType) {
    case fifftype::Short:
    case fifftype::DauPack16:
      return 2;
    case fifftype::Int:
    case fifftype::Float:
      return 4;
    case fifftype::Double:
      return 8;
    default:
      return 0;
  }
}

TChannelInfo TChannelInfo::Missing() {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  TChannelInfo c;
  c.Range = kNaN;
  c.Cal = kNaN;
  for (double& value : c.Loc) value = kNaN;
  return c;
}

TDigitizedPoint TDigitizedPoint::Missing() {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  TDigitizedPoint p;
  p.X = p.Y = p.Z = kNaN;
  return p;
}

double TChannelInfo::UnitFactor() const {
  if (IsMeg()) return 1e13;
  if (Kind == chkind::Eeg) return 1e6;
  return 1.0;
}

bool TChannelInfo::IsMeg() const { return Kind == chkind::Meg || Kind == chkind::RefMeg; }

bool TChannelInfo::IsPlanarGradiometer() const {
  return Kind == chkind::Meg && CoilType >= coil::PlanarFirst && CoilType <= coil::PlanarLast;
}

bool TChannelInfo::IsMagnetometer() const {
  return Kind == chkind::Meg && CoilType >= coil::MagnetometerFirst && CoilType <= coil::MagnetometerLast;
}

// Magnetometer coil types count whatever channel kind the record gives, as
// they always have.
bool TChannelInfo::IsFieldInTesla() const {
  const bool magnetometer_coil = CoilType >= coil::MagnetometerFirst && CoilType <= coil::MagnetometerLast;
  return magnetometer_coil || (IsMeg() && Unit == unit::Tesla);
}

double TChannelInfo::CalibrationFactor() const {
  double value = UnitFactor() * Range * Cal;
  if (IsFieldInTesla()) value *= 100;
  return value;
}

void TCoordTrans::ToMatrix(double (&elements)[kValues]) const {
  for (int j = 0; j < kValues; ++j) elements[kTransformationLayout[j]] = Values[j];
}

TChannelInfo ReadChannelInfo(TTagSource& source, int32_t i) {
  uint8_t b[TChannelInfo::kBytes];
  ReadRecord(source, i, b);
  TChannelInfo c;
  c.ScanNo = Int(b);
  c.LogNo = Int(b + 4);
  c.Kind = Int(b + 8);
  c.Range = Single(b + 12);
  c.Cal = Single(b + 16);
  c.CoilType = Int(b + 20);
  for (int j = 0; j < TChannelInfo::kLocationValues; ++j) c.Loc[j] = Single(b + 24 + 4 * j);
  c.Unit = Int(b + 72);
  AppendPrintable(c.Name, b + 80, TChannelInfo::kNameBytes);
  const uint8_t* name = b + 80;
  const uint8_t* name_end = b + TChannelInfo::kBytes;
  AppendPrintable(c.FullName, name, static_cast<size_t>(std::find(name, name_end, uint8_t{0}) - name));
  return c;
}

TDigitizedPoint ReadDigitizedPoint(TTagSource& source, int32_t i) {
  uint8_t b[TDigitizedPoint::kBytes];
  ReadRecord(source, i, b);
  TDigitizedPoint p;
  p.Kind = Int(b);
  p.Ident = Int(b + 4);
  p.X = Single(b + 8);
  p.Y = Single(b + 12);
  p.Z = Single(b + 16);
  return p;
}

TCoordTrans ReadCoordTrans(TTagSource& source, int32_t i) {
  uint8_t b[TCoordTrans::kBytes];
  ReadRecord(source, i, b);
  TCoordTrans t;
  t.From = Int(b);
  t.To = Int(b + 4);
  for (int j = 0; j < TCoordTrans::kValues; ++j) t.Values[j] = Single(b + 8 + 4 * j);
  return t;
}

TIdentifier ReadIdentifier(TTagSource& source) {
  // The identifier's text reads up to the seconds word; its microseconds word
  // is not read, so the position is left just after the seconds.
  uint8_t b[16];
  source.ReadBytes(b, sizeof b);
  TIdentifier id;
  id.Major = static_cast<int16_t>(LoadBE16(b));
  id.Minor = static_cast<int16_t>(LoadBE16(b + 2));
  id.Machine1 = Int(b + 4);
  id.Machine2 = Int(b + 8);
  id.Seconds = Int(b + 12);
  return id;
}

}  // namespace quorvel

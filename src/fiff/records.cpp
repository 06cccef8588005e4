/*
 * Decodes the fixed-size, big-endian records a tag's data holds (channel information, digitised
 * points, coordinate transformations, identifiers) and derives what a channel record means for
 * calibrated output: its factor, its unit and its type name. Each record reader seeks to tag i's
 * data, reads the type's kBytes in one go and decodes fields at fixed offsets. ReadIdentifier
 * alone reads from wherever the source stands. The Missing records fill with NaN the values that a
 * tag too short for its whole record cannot give.
 */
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

// A big-endian word read as a signed 32-bit value, so negative codes and scan numbers keep their
// sign.
int32_t Int(const uint8_t* p) { return static_cast<int32_t>(LoadBE32(p)); }

// The record's bytes from the first data byte of tag i.
template <size_t N>
void ReadRecord(TTagSource& source, int32_t i, uint8_t (&bytes)[N]) {
  // The record's length comes from the array's size N, so each caller's buffer must be exactly its
  // type's kBytes.
  source.SeekData(i);
  source.ReadBytes(bytes, N);
}
double Single(const uint8_t* p) { return static_cast<double>(LoadBEFloat(p)); }

}  // namespace

// A width of 0 marks a data type with no known sample width, so callers can tell it from a real
// width.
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

// Only the numeric values become NaN; the names stay empty and the codes keep their defaults.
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

// The factor turns SI values into the units CalibratedUnit names: 1e13 turns T/m into fT/cm, and
// with CalibrationFactor's extra 100 (1e15) it turns T into fT; 1e6 turns V into uV.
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
  // The coil test does not need an MEG kind, so a magnetometer coil on a record of another kind
  // still gets the x100.
  const bool magnetometer_coil = CoilType >= coil::MagnetometerFirst && CoilType <= coil::MagnetometerLast;
  return magnetometer_coil || (IsMeg() && Unit == unit::Tesla);
}

// For example, an MEG gradiometer with Range 1 and Cal 2 gives 1e13 x 1 x 2 = 2e13, and a
// magnetometer with the same values gives 2e15.
double TChannelInfo::CalibrationFactor() const {
  double value = UnitFactor() * Range * Cal;
  if (IsFieldInTesla()) value *= 100;
  return value;
}

namespace {

// The SI symbols of the unit codes a channel record may give.
const char* UnitSymbol(int32_t unitCode) {
  switch (unitCode) {
    case 1: return "m";
    case 2: return "kg";
    case 3: return "s";
    case 4: return "A";
    case 5: return "K";
    case 6: return "mol";
    case 7: return "rad";
    case 8: return "sr";
    case 9: return "cd";
    case 10: return "mol/m3";
    case 101: return "Hz";
    case 102: return "N";
    case 103: return "Pa";
    case 104: return "J";
    case 105: return "W";
    case 106: return "C";
    case 107: return "V";
    case 108: return "F";
    case 109: return "Ohm";
    case 110: return "S";
    case 111: return "Wb";
    case unit::Tesla: return "T";
    case 113: return "H";
    case 114: return "degC";
    case 115: return "lm";
    case 116: return "lx";
    case 117: return "V/m2";
    case unit::TeslaPerMetre: return "T/m";
    case 202: return "Am";
    case 203: return "Am/m2";
    case 204: return "Am/m3";
    default: return "";
  }
}

}  // namespace

std::string TChannelInfo::CalibratedUnit() const {
  // The units follow the same tests as CalibrationFactor, so a value and its unit always agree.
  if (IsMeg()) return IsFieldInTesla() ? "fT" : "fT/cm";
  if (Kind == chkind::Eeg) return "uV";
  // An unlisted unit code gives an empty symbol.
  return UnitSymbol(Unit);
}

std::string TChannelInfo::TypeName() const {
  switch (Kind) {
    // MEG channels are named by their unit, not by their coil type.
    case chkind::Meg: return Unit == unit::TeslaPerMetre ? "grad" : Unit == unit::Tesla ? "mag" : "unknown";
    case chkind::RefMeg: return "ref_meg";
    case chkind::Eeg:
      // Monopolar, bipolar, none (older files) and current source density.
      switch (CoilType) {
        case 0: case 1: case 5: return "eeg";
        case 6: return "csd";
        default: return "unknown";
      }
    case chkind::Stim: return "stim";
    case 202: return "eog";
    case 302: return "emg";
    case 402: return "ecg";
    case 602: return "resp";
    case 502: return "misc";
    case 920: return "exci";
    case 910: return "ias";
    case 900: return "syst";
    case 802: return "seeg";
    case 803: return "dbs";
    case 102: return "bio";
    case chkind::Dipole: return "dipole";
    case chkind::Goodness: return "gof";
    case 902: return "ecog";
    case 1200: return "temperature";
    case 1300: return "gsr";
    default:
      // The head-position indicator's channels.
      if (Kind >= 700 && Kind <= 709) return "chpi";
      return "unknown";
  }
}

void TCoordTrans::ToMatrix(double (&elements)[kValues]) const {
  // Each group of nine values is transposed: value 1 goes to element 3 and value 3 to element 1,
  // while values 9 to 11 keep their places; values 12 to 23 repeat the pattern 12 elements on.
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
  // Name keeps only the fixed kNameBytes field.
  AppendPrintable(c.Name, b + 80, TChannelInfo::kNameBytes);
  const uint8_t* name = b + 80;
  const uint8_t* name_end = b + TChannelInfo::kBytes;
  // FullName reads up to the first zero byte and may run to the end of the record; when no zero
  // byte comes, find returns name_end and the whole tail is taken.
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
  // The values follow the two frame words, four bytes each, from byte 8 on.
  for (int j = 0; j < TCoordTrans::kValues; ++j) t.Values[j] = Single(b + 8 + 4 * j);
  return t;
}

TIdentifier ReadIdentifierOf(TTagSource& source, int32_t i) {
  uint8_t b[TIdentifier::kBytes];
  ReadRecord(source, i, b);
  TIdentifier id;
  // Major and minor are the two signed 16-bit halves of the first word.
  id.Major = static_cast<int16_t>(LoadBE16(b));
  id.Minor = static_cast<int16_t>(LoadBE16(b + 2));
  id.Machine1 = Int(b + 4);
  id.Machine2 = Int(b + 8);
  id.Seconds = Int(b + 12);
  id.Microseconds = Int(b + 16);
  return id;
}

TIdentifier ReadIdentifier(TTagSource& source) {
  // The identifier's text reads up to the seconds word; its microseconds word
  // is not read, so the position is left just after the seconds.
  uint8_t b[16];
  // No seek comes first, so the caller must have placed the source at the identifier; Microseconds
  // keeps its default.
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

#pragma once
// The records held in tag data, each decoded in one place from its bytes, so
// that field offsets are written down once.
#include <cstdint>
#include <string>

namespace quorvel {

class TTagSource;

// Channel information (kind 203), 96 bytes.
struct TChannelInfo {
  static constexpr int32_t kBytes = 96;
  static constexpr int kLocationValues = 12;
  static constexpr int kNameBytes = 8;  // of the 16-byte name field, only these are read

  int32_t ScanNo = 0;
  int32_t LogNo = 0;
  int32_t Kind = 0;       // chkind::
  double Range = 0;       // singles, widened
  double Cal = 0;
  int32_t CoilType = 0;   // coil::
  double Loc[kLocationValues] = {};
  int32_t Unit = 0;       // unit:: of its values
  std::string Name;       // the first 8 name bytes, characters 32 to 127 only
  std::string FullName;   // the whole name field up to its first NUL, characters 32 to 127 only

  // A record whose values the file does not give: NaN where a number
  // stands, an empty name.
  static TChannelInfo Missing();

  // 1e13 for MEG (and the reference sensors of MEG systems), 1e6 for EEG,
  // 1 for every other channel kind: the factor that gives fT/cm and µV.
  double UnitFactor() const;
  bool IsMeg() const;
  bool IsPlanarGradiometer() const;
  bool IsMagnetometer() const;
  // Whether the values are fields in tesla (magnetometers, and MEG channels
  // of other systems measured in tesla), shown in fT: a hundred times the
  // factor of gradients in tesla per metre, shown in fT/cm.
  bool IsFieldInTesla() const;
  // The factor that turns a raw sample into a physical value:
  // unit factor × range × calibration, × 100 for fields in tesla.
  double CalibrationFactor() const;
  // The unit of a sample times that factor, in ASCII: "fT" for fields in
  // tesla, "fT/cm" for the other MEG channels, "uV" for EEG, else the SI
  // unit the record gives ("V", "T", "K", ...; "" for none).
  std::string CalibratedUnit() const;
  // The channel's type in the words of MNE-Python: its kind first, MEG
  // channels by their unit ("grad", "mag"), EEG by their coil; "unknown"
  // where those words have none.
  std::string TypeName() const;
};

// A digitised point (kind 213), 20 bytes.
struct TDigitizedPoint {
  static constexpr int32_t kBytes = 20;
  int32_t Kind = 0;  // point::
  int32_t Ident = 0;
  double X = 0, Y = 0, Z = 0;

  // A point whose values the file does not give: NaN coordinates.
  static TDigitizedPoint Missing();
};

// A coordinate transformation (kind 222), 104 bytes: rotation (row after
// row), translation, inverse rotation, inverse translation.
struct TCoordTrans {
  static constexpr int32_t kBytes = 104;
  static constexpr int kValues = 24;
  int32_t From = 0;  // frame::
  int32_t To = 0;
  double Values[kValues] = {};

  // The 24 values in the 3 x 8 column-major layout of the MAT variables:
  // the rotation in columns 1-3, the translation in 4, the inverse rotation
  // in 5-7 and the inverse translation in 8.
  void ToMatrix(double (&elements)[kValues]) const;
};

// An identification structure (kinds 100, 103, 109, 110), 20 bytes.
struct TIdentifier {
  static constexpr int32_t kBytes = 20;
  int16_t Major = 0;
  int16_t Minor = 0;
  int32_t Machine1 = 0;
  int32_t Machine2 = 0;
  int32_t Seconds = 0;
  int32_t Microseconds = 0;
};

// Bytes per sample of a data buffer of a data type (2, 4 or 8); 0 for types
// whose samples are not stored as they are.
unsigned SampleBytes(int32_t dataType);

// Decoded from the data of tag i (the record's bytes from the tag's first
// data byte, whatever its size word says).
TChannelInfo ReadChannelInfo(TTagSource& source, int32_t i);
TDigitizedPoint ReadDigitizedPoint(TTagSource& source, int32_t i);
TCoordTrans ReadCoordTrans(TTagSource& source, int32_t i);
// Decoded at the source's position. Only the words up to the seconds are
// read (the microseconds word is not), and the position is left after them.
TIdentifier ReadIdentifier(TTagSource& source);
// The whole identifier of tag i, microseconds included.
TIdentifier ReadIdentifierOf(TTagSource& source, int32_t i);

}  // namespace quorvel

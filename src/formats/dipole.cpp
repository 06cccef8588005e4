#include "formats/dipole.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "matfile/mat_array.h"
#include "platform/endian.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// Byte offsets of the fields read inside a record.
constexpr int64_t kTimesOffset = 4;
constexpr int64_t kPositionOffset = 24;
constexpr int64_t kConfidenceOffset = 180;

constexpr double kMilli = 1000.0;      // seconds and metres shown as ms and mm
constexpr double kNano = 1e9;          // moments shown in nAm, volumes in mm^3
constexpr double kPercent = 100.0;

// A double held as a single; values beyond its range become infinities
// instead of relying on an out-of-range conversion.
float AsSingle(double v) {
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

double Magnitude(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace

void TBdip::LoadFile(const std::string& path) {
  Stream.LoadFromFile(path);
  FFileName = path;
}

float TBdip::ReadFloat() {
  uint8_t bytes[4];
  Stream.Read(bytes, 4);
  return LoadBEFloat(bytes);
}

TDipoleRecord TBdip::ReadDipole(int64_t i) {
  TDipoleRecord r;
  Stream.SetPosition(kRecordSize * i + kTimesOffset);
  r.BeginTime = ReadFloat();
  r.EndTime = ReadFloat();
  Stream.SetPosition(kRecordSize * i + kPositionOffset);
  r.X = ReadFloat();
  r.Y = ReadFloat();
  r.Z = ReadFloat();
  r.Mx = ReadFloat();
  r.My = ReadFloat();
  r.Mz = ReadFloat();
  r.Goodness = ReadFloat();
  Stream.SetPosition(kRecordSize * i + kConfidenceOffset);
  r.ConfidenceVolume = ReadFloat();
  r.ChiSquare = ReadFloat();
  r.Probability = ReadFloat();
  return r;
}

std::string TBdip::ReportLine(int64_t i) {
  const TDipoleRecord r = ReadDipole(i);
  // The report holds the scaled moment components as singles, and the
  // magnitude is taken from those singles.
  const float mx = AsSingle(r.Mx * kNano);
  const float my = AsSingle(r.My * kNano);
  const float mz = AsSingle(r.Mz * kNano);
  const double values[] = {r.BeginTime * kMilli, r.EndTime * kMilli, r.X * kMilli, r.Y * kMilli,
                           r.Z * kMilli, Magnitude(mx, my, mz), mx, my, mz, r.Goodness * kPercent,
                           r.ConfidenceVolume * kNano, r.ChiSquare, r.Probability};
  std::string line;
  for (double v : values) {
    if (!line.empty()) line += ' ';
    line += FormatFloat("0.0", v);
  }
  return line;
}

std::string TBdip::Refusal() const {
  return "not a dipole file: its size of " + std::to_string(Stream.Size()) + " bytes is not a multiple of " +
         std::to_string(kRecordSize);
}

void TBdip::WriteBinaryDP(TMatWriter& writer) {
  const int64_t count = DipoleCount();
  if (count > std::numeric_limits<int32_t>::max()) {
    throw TFormatError("cannot convert " + FFileName + ": " + std::to_string(count) +
                       " dipoles are too many for one MAT-file matrix");
  }
  TMatArray matrix(writer, TMatClass::Double, "binaryDP", {.Rows = kMatrixRows, .Columns = static_cast<int32_t>(count)});
  for (int64_t i = 0; i < count; ++i) {
    const TDipoleRecord r = ReadDipole(i);
    // Positions are stored as read, unlike the report.
    const double mx = r.Mx * kNano, my = r.My * kNano, mz = r.Mz * kNano;
    const double column[kMatrixRows] = {r.BeginTime * kMilli, r.EndTime * kMilli, r.X, r.Y, r.Z,
                                        Magnitude(mx, my, mz), mx, my, mz, r.Goodness * kPercent,
                                        r.ConfidenceVolume * kNano, r.ChiSquare, r.Probability};
    for (const double value : column) matrix.PutDouble(value);
  }
  matrix.Finish();
}

std::string DipoleOutputName(const std::string& path) { return WithoutExtension(path) + ".mat"; }

}  // namespace quorvel

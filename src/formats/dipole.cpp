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

// Byte offsets of the fields read inside a record; the bytes between them
// are not used.
enum : size_t {
  kBeginTime = 4, kEndTime = 8,
  kX = 24, kY = 28, kZ = 32, kMx = 36, kMy = 40, kMz = 44, kGoodness = 48,
  kConfidenceVolume = 180, kChiSquare = 184, kProbability = 188
};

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

TDipoleFile::TDipoleFile(const std::string& path) : FStream(path) {
  if (FStream.Size() % kRecordSize != 0) {
    throw TRefusedError(path, "not a dipole file: its size of " + std::to_string(FStream.Size()) +
                        " bytes is not a multiple of " + std::to_string(kRecordSize));
  }
}

TDipoleRecord TDipoleFile::ReadDipole(int64_t i) {
  uint8_t bytes[kRecordSize];
  FStream.SetPosition(kRecordSize * i);
  FStream.Read(bytes, sizeof bytes);
  const auto single = [&bytes](size_t offset) { return LoadBEFloat(bytes + offset); };
  TDipoleRecord r;
  r.BeginTime = single(kBeginTime);
  r.EndTime = single(kEndTime);
  r.X = single(kX);
  r.Y = single(kY);
  r.Z = single(kZ);
  r.Mx = single(kMx);
  r.My = single(kMy);
  r.Mz = single(kMz);
  r.Goodness = single(kGoodness);
  r.ConfidenceVolume = single(kConfidenceVolume);
  r.ChiSquare = single(kChiSquare);
  r.Probability = single(kProbability);
  return r;
}

std::string TDipoleFile::ReportLine(int64_t i) {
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

void TDipoleFile::WriteBinaryDP(TMatWriter& writer) {
  const int64_t count = DipoleCount();
  if (count > std::numeric_limits<int32_t>::max()) {
    throw TFormatError("cannot convert " + ShownPath(FileName()) + ": " + std::to_string(count) +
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


}  // namespace quorvel

#pragma once
// TDipoleFile: a dipole-fit file (".bdip"), a plain run of 196-byte big-endian
// records, read one record at a time.
#include <cstdint>
#include <string>

#include "matfile/mat_writer.h"
#include "platform/content_stream.h"

namespace quorvel {

// The fields of one record that are read; every one a big-endian single.
struct TDipoleRecord {
  float BeginTime = 0, EndTime = 0;
  float X = 0, Y = 0, Z = 0;        // position
  float Mx = 0, My = 0, Mz = 0;     // moment
  float Goodness = 0;
  float ConfidenceVolume = 0, ChiSquare = 0, Probability = 0;
};

class TDipoleFile {
 public:
  static constexpr int64_t kRecordSize = 196;
  // Rows of "binaryDP": one column of 13 values per dipole.
  static constexpr int32_t kMatrixRows = 13;

  // Opens path read-only. Throws TIoError when it cannot be read, and
  // TRefusedError when its size is not a multiple of 196 (an empty file is a
  // dipole file without dipoles).
  explicit TDipoleFile(const std::string& path);

  const std::string& FileName() const { return FStream.Path(); }
  int64_t DipoleCount() const { return FStream.Size() / kRecordSize; }

  TDipoleRecord ReadDipole(int64_t i);
  // The log line of dipole i: thirteen values formatted "0.0", blank-separated.
  std::string ReportLine(int64_t i);
  // Writes "binaryDP" (13 x N, column i = dipole i) after the MAT header.
  void WriteBinaryDP(TMatWriter& writer);

 private:
  TFileStream FStream;
};


}  // namespace quorvel

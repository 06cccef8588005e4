#pragma once
// TMeshFile: a triangulated surface in a text file (".mesh"): the node count,
// one node per line (up to six values), the triangle count, one triangle per
// line (three values). The file is read front to back through a buffer; what
// is kept of it is the place of the two runs of lines the counts ask for and
// the first values of the line being read, so memory does not grow with the
// file.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "matfile/mat_writer.h"
#include "platform/file_handle.h"

namespace quorvel {

class TMeshFile {
 public:
  static constexpr int kValuesPerLine = 6;
  static constexpr int kTriangleCorners = 3;
  // A value that its line did not supply.
  static constexpr float kMissing = -9999.0f;
  // The MAT-file may have at most this many bytes per byte of the mesh file,
  // and kOutputAllowance bytes more, so that no small file asks for a huge one.
  static constexpr int64_t kOutputPerInputByte = 4;
  static constexpr int64_t kOutputAllowance = 1 << 20;
  // The characters a value may have; no number needs more.
  static constexpr size_t kLongestValue = 1 << 20;

  using TNodeValues = std::array<float, kValuesPerLine>;
  using TTriangleCorners = std::array<float, kTriangleCorners>;

  // Opens path read-only, reads the node and triangle counts, checks that the
  // lines they ask for exist and that the MAT-file they ask for stays within
  // the output bound. Throws TIoError when the file cannot be read and
  // TRefusedError, naming the file, the line and the reason, when its content
  // cannot be converted.
  explicit TMeshFile(const std::string& path);

  const std::string& FileName() const { return FFile.Path(); }
  int32_t NodeCount() const { return FNodeCount; }
  int32_t TriangleCount() const { return FTriangleCount; }
  // The bytes of the MAT-file that holds the mesh.
  int64_t MatFileSize() const;

  // Node i is line i + 2 and triangle i line N + 3 + i, wherever the count
  // lines stand. Each reads its lines in order and hands on their values
  // (kMissing where a node line has fewer than six); a value that is not a
  // number throws TRefusedError naming the line.
  void ReadNodes(const std::function<void(const TNodeValues&)>& take) const;
  void ReadTriangles(const std::function<void(const TTriangleCorners&)>& take) const;

  // Writes "NodesPts" (6 x N) and "triangle" (3 x T) after the MAT header.
  void WriteMeshMatrices(TMatWriter& writer) const;

 private:
  // A line without a blank, where a count stands: its number from 1 and the
  // offset of its first byte.
  struct TCountLine {
    int64_t Number = 0;
    int64_t Start = 0;
  };

  void ScanLines(TCountLine& nodeCountLine, TCountLine& triangleCountLine);
  int32_t ReadCount(const TCountLine& line, const char* what) const;
  void CheckLinesExist(const TCountLine& countLine, const char* what, int64_t first, int64_t last) const;
  void CheckOutputSize() const;
  // Reads count lines from the one at start (line number firstLine), handing
  // each one's first six values on.
  void ReadRun(int64_t start, int64_t firstLine, int32_t count,
               const std::function<void(const TNodeValues&)>& take) const;
  [[noreturn]] void Refuse(int64_t line, const std::string& reason) const;

  TFileHandle FFile;
  int64_t FLineCount = 0;
  int32_t FNodeCount = 0;
  int32_t FTriangleCount = 0;
  // Offsets of line 2 and of line N + 3.
  int64_t FNodeRunStart = 0;
  int64_t FTriangleRunStart = 0;
};


}  // namespace quorvel

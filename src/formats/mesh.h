#pragma once
// Tmesh: a triangulated surface in a text file (".mesh"): the node count, one
// node per line (up to six values), the triangle count, one triangle per line
// (three values). The whole file stays in memory; each line is found through
// an index of line starts and parsed when a value of it is asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "matfile/mat_writer.h"
#include "platform/content_stream.h"

namespace quorvel {

class Tmesh : public TMemoryStream {
 public:
  static constexpr int kValuesPerLine = 6;
  static constexpr int kTriangleCorners = 3;
  // A value that its line did not supply.
  static constexpr float kMissing = -9999.0f;

  // Loads path whole and runs IndexLines. Throws TIoError when it cannot be
  // read and TFormatError when its counts cannot be read or ask for more
  // lines than the file has.
  void LoadMesh(const std::string& path);

  // Builds LineStarts and reads the node and triangle counts.
  void IndexLines();
  // Splits the line starting at the position into Tokens: a blank ends a value
  // (even an empty one), a line feed ends the value and the line; only digits,
  // signs, "." and exponent letters are kept. A value not followed by a blank
  // or line feed is lost.
  void ReadTokens();
  // Sets LineValues from line k + 1 (k counted from 0); throws TFormatError,
  // naming the file and the line, for a value that is not a number.
  void ParseLine(int64_t k);
  float LineValue(int column) const { return LineValues[column]; }

  int32_t NodeCount() const { return FNodeCount; }
  int32_t TriangleCount() const { return FTriangleCount; }
  // Column 0 parses the line; the other columns come from that parse.
  float NodeValue(int32_t node, int column);
  float TriangleValue(int32_t triangle, int column);
  const std::string& FileName() const { return FFileName; }

  // Writes "NodesPts" (6 x N) and "triangle" (3 x T) after the MAT header.
  void WriteMeshMatrices(TMatWriter& writer);

  // Byte offset of the start of line k + 1; grows with the file.
  std::vector<int64_t> LineStarts;
  // The values of the line last tokenised, and each as the file holds it
  // (its printable characters), for messages.
  std::vector<std::string> Tokens;
  std::vector<std::string> RawTokens;
  // The numbers of the line last parsed; kMissing where the line had none.
  float LineValues[kValuesPerLine] = {};

 private:
  int64_t LineCount() const;
  int32_t ReadCount(int64_t line, const char* what);
  void CheckLinesExist(int64_t countLine, const char* what, int64_t first, int64_t last) const;
  [[noreturn]] void Fail(int64_t line, const std::string& reason) const;
  // Token i of the line last tokenised as the file holds it, quoted.
  std::string Quoted(size_t i) const;

  int32_t FNodeCount = 0;
  int32_t FTriangleCount = 0;
  std::string FFileName;
};

// The MAT-file of a mesh file: its path without the last five characters of
// its name (the ".mesh"; never more than the name), then "_mesh.mat".
std::string MeshOutputName(const std::string& path);

}  // namespace quorvel

#include "formats/mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "matfile/mat_array.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// Digits, signs, the decimal point and the exponent letter: a number such as
// 2e5 or 1.5E-3 keeps its exponent.
bool IsValueChar(uint8_t b) {
  return (b >= '0' && b <= '9') || b == '-' || b == '+' || b == '.' || b == 'e' || b == 'E';
}

}  // namespace

void Tmesh::LoadMesh(const std::string& path) {
  LoadFromFile(path);
  FFileName = path;
  IndexLines();
}

void Tmesh::Fail(int64_t line, const std::string& reason) const {
  std::string where = "cannot read mesh file " + FFileName + ": ";
  if (line > 0) where += "line " + std::to_string(line) + ": ";
  throw TFormatError(where + reason);
}

// The lines ended by a line feed, and the bytes after the last one if any.
int64_t Tmesh::LineCount() const {
  const auto ended = static_cast<int64_t>(LineStarts.size()) - 1;
  return LineStarts.back() < Size() ? ended + 1 : ended;
}

void Tmesh::IndexLines() {
  // The count lines are the lines without a blank: the first holds the node
  // count, the last one after it the triangle count.
  LineStarts.assign(1, 0);
  int64_t nodeCountLine = 0, triangleCountLine = 0;
  int64_t line = 1, blanks = 0;
  const uint8_t* data = Data();
  for (int64_t pos = 0; pos < Size(); ++pos) {
    if (data[pos] == '\n') {
      LineStarts.push_back(pos + 1);
      if (blanks == 0) {
        if (nodeCountLine == 0) {
          nodeCountLine = line;
        } else {
          triangleCountLine = line;
        }
      }
      ++line;
      blanks = 0;
    } else if (data[pos] == ' ') {
      ++blanks;
    }
  }
  FNodeCount = 0;
  FTriangleCount = 0;
  if (nodeCountLine == 0) Fail(0, "no line without a blank to hold the node count");
  if (triangleCountLine == 0) {
    Fail(nodeCountLine, "no later line without a blank to hold the triangle count");
  }
  FNodeCount = ReadCount(nodeCountLine, "node count");
  FTriangleCount = ReadCount(triangleCountLine, "triangle count");
  // Node i is line i + 2 and triangle i line N + 3 + i, wherever the counts stand.
  CheckLinesExist(nodeCountLine, "node count", 2, int64_t{FNodeCount} + 1);
  CheckLinesExist(triangleCountLine, "triangle count", int64_t{FNodeCount} + 3,
                  int64_t{FNodeCount} + FTriangleCount + 2);
}

int32_t Tmesh::ReadCount(int64_t line, const char* what) {
  SetPosition(LineStarts[static_cast<size_t>(line - 1)]);
  ReadTokens();
  const std::string text = Tokens.empty() ? std::string() : Tokens.front();
  int32_t count = 0;
  try {
    count = StrToInt(text);
  } catch (const TConvertError&) {
    Fail(line, std::string("the ") + what + " " + Quoted(0) + " is not a whole number");
  }
  if (count < 0) Fail(line, std::string("the ") + what + " " + text + " is negative");
  return count;
}

void Tmesh::CheckLinesExist(int64_t countLine, const char* what, int64_t first, int64_t last) const {
  if (last < first || last <= LineCount()) return;
  Fail(countLine, std::string("the ") + what + " asks for lines " + std::to_string(first) + " to " +
                      std::to_string(last) + ", but the file has " + std::to_string(LineCount()) +
                      " lines");
}

void Tmesh::ReadTokens() {
  Tokens.clear();
  RawTokens.clear();
  std::string value, raw;
  const uint8_t* data = Data();
  int64_t pos = std::max<int64_t>(Position(), 0);
  while (pos < Size()) {
    const uint8_t b = data[pos++];
    if (b == '\n') {
      Tokens.push_back(value);
      RawTokens.push_back(raw);
      break;
    }
    if (b == ' ') {
      Tokens.push_back(value);
      RawTokens.push_back(raw);
      value.clear();
      raw.clear();
    } else {
      if (IsValueChar(b)) value += static_cast<char>(b);
      if (b >= 32 && b < 127) raw += static_cast<char>(b);
    }
  }
  SetPosition(pos);
}

std::string Tmesh::Quoted(size_t i) const {
  const std::string raw = i < RawTokens.size() ? RawTokens[i] : std::string();
  if (raw.empty() && RawTokens.size() <= 1) return "(an empty line)";
  if (raw.empty()) return "(empty: two blanks in a row, or a blank at the start or end of the line)";
  return "'" + raw + "'";
}

void Tmesh::ParseLine(int64_t k) {
  if (k < 0 || k >= LineCount()) Fail(k + 1, "no such line");
  SetPosition(LineStarts[static_cast<size_t>(k)]);
  ReadTokens();
  std::fill(std::begin(LineValues), std::end(LineValues), kMissing);
  // Values beyond the sixth have no place in a column and are ignored.
  const size_t used = std::min<size_t>(Tokens.size(), kValuesPerLine);
  for (size_t i = 0; i < used; ++i) {
    const std::string& token = Tokens[i];
    const std::string which = "value " + std::to_string(i + 1) + " " + Quoted(i);
    double value = 0;
    try {
      value = StrToFloat(token);
    } catch (const TConvertError&) {
      Fail(k + 1, which + " is not a number");
    }
    if (std::fabs(value) > FLT_MAX) Fail(k + 1, which + " is too large for a single");
    LineValues[i] = static_cast<float>(value);
  }
}

float Tmesh::NodeValue(int32_t node, int column) {
  if (node < 0 || node >= FNodeCount || column < 0 || column >= kValuesPerLine) return 0;
  if (column == 0) ParseLine(int64_t{node} + 1);
  return LineValue(column);
}

float Tmesh::TriangleValue(int32_t triangle, int column) {
  if (triangle < 0 || triangle >= FTriangleCount || column < 0 || column >= kTriangleCorners) return 0;
  if (column == 0) ParseLine(int64_t{FNodeCount} + 2 + triangle);
  return LineValue(column);
}

void Tmesh::WriteMeshMatrices(TMatWriter& writer) {
  TMatArray nodes(writer, TMatClass::Double, "NodesPts", {.Rows = kValuesPerLine, .Columns = FNodeCount});
  for (int32_t c = 0; c < FNodeCount; ++c) {
    for (int j = 0; j < kValuesPerLine; ++j) nodes.PutDouble(NodeValue(c, j));
  }
  nodes.Finish();
  TMatArray triangles(writer, TMatClass::Double, "triangle", {.Rows = kTriangleCorners, .Columns = FTriangleCount});
  for (int32_t c = 0; c < FTriangleCount; ++c) {
    for (int j = 0; j < kTriangleCorners; ++j) triangles.PutDouble(TriangleValue(c, j));
  }
  triangles.Finish();
}

std::string MeshOutputName(const std::string& path) { return WithoutLastOfName(path, 5) + "_mesh.mat"; }

}  // namespace quorvel

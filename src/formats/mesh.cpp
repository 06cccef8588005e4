#include "formats/mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "matfile/mat_array.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// The MAT-file's 128-byte header, and what a two-dimensional double matrix
// with a name of at most eight characters takes besides its values: element
// tag, array flags, dimensions and name, 8 + 16 + 16 + 16, and its data tag.
constexpr int64_t kMatHeaderBytes = 128;
constexpr int64_t kMatrixHeaderBytes = 64;
constexpr int64_t kDoubleBytes = 8;

int64_t MatrixBytes(int64_t rows, int64_t columns) { return kMatrixHeaderBytes + kDoubleBytes * rows * columns; }

// Printable characters of a value quoted in a message; longer ones are cut.
constexpr size_t kShownLength = 100;

constexpr int kEnd = -1;
constexpr int64_t kReadBufferSize = 256 * 1024;

// Reads a file front to back from an offset through a buffer of its own.
class TByteReader {
 public:
  // The buffer is no larger than what is left of the file.
  TByteReader(const TFileHandle& file, int64_t start)
      : FFile(file),
        FBuffer(static_cast<size_t>(std::clamp<int64_t>(file.Size() - start, 1, kReadBufferSize))),
        FBufferStart(start) {}

  // The next byte, or kEnd at the end of the file.
  int Next() {
    if (FAt == FFill && !Refill()) return kEnd;
    return FBuffer[FAt++];
  }
  // The offset of the byte Next returns next.
  int64_t Position() const { return FBufferStart + static_cast<int64_t>(FAt); }

  // Moves past the next line feed, or to the end of the file.
  void SkipLine() {
    while (FAt < FFill || Refill()) {
      const void* feed = std::memchr(FBuffer.data() + FAt, '\n', FFill - FAt);
      if (feed != nullptr) {
        FAt = static_cast<size_t>(static_cast<const uint8_t*>(feed) - FBuffer.data()) + 1;
        return;
      }
      FAt = FFill;
    }
  }

 private:
  bool Refill() {
    FBufferStart += static_cast<int64_t>(FFill);
    FAt = 0;
    FFill = FFile.ReadAt(FBufferStart, FBuffer.data(), FBuffer.size());
    return FFill > 0;
  }

  const TFileHandle& FFile;
  std::vector<uint8_t> FBuffer;
  int64_t FBufferStart;
  size_t FAt = 0;
  size_t FFill = 0;
};

// A tab separates values as a blank does.
bool IsBlank(int b) { return b == ' ' || b == '\t'; }

// Digits, signs, the decimal point and the exponent letter: a number such as
// 2e5 or 1.5E-3 keeps its exponent. Every other byte (a carriage return, say)
// is skipped.
bool IsValueChar(int b) {
  return (b >= '0' && b <= '9') || b == '-' || b == '+' || b == '.' || b == 'e' || b == 'E';
}

bool IsPrintable(int b) { return b >= 32 && b < 127; }

// The first values of one line. A blank ends a value, even an empty one; the
// line feed, or the end of the file, ends the value and the line.
struct TLineTokens {
  std::vector<std::string> Texts;  // the characters of each value that a number may hold
  std::vector<std::string> Shown;  // each value's printable characters, for messages
  bool MoreValues = false;         // the line goes on after the last value kept
};

// Reads the line at the reader's position and moves past it, keeping at most
// `keep` values, each cut one character beyond the longest a value may have.
void ReadTokens(TByteReader& reader, size_t keep, TLineTokens& tokens) {
  tokens.Texts.assign(1, std::string());
  tokens.Shown.assign(1, std::string());
  tokens.MoreValues = false;
  for (int b = reader.Next(); b != kEnd && b != '\n'; b = reader.Next()) {
    if (IsBlank(b)) {
      if (tokens.Texts.size() == keep) {
        tokens.MoreValues = true;
        reader.SkipLine();
        return;
      }
      tokens.Texts.emplace_back();
      tokens.Shown.emplace_back();
      continue;
    }
    std::string& text = tokens.Texts.back();
    std::string& shown = tokens.Shown.back();
    if (IsValueChar(b) && text.size() <= TMeshFile::kLongestValue) text += static_cast<char>(b);
    if (IsPrintable(b) && shown.size() <= kShownLength) shown += static_cast<char>(b);
  }
}

// Value i of a line as the file holds it, for messages.
std::string Quoted(const TLineTokens& tokens, size_t i) {
  const std::string& shown = tokens.Shown[i];
  if (shown.empty() && tokens.Shown.size() == 1 && !tokens.MoreValues) return "(an empty line)";
  if (shown.empty()) return "(empty: two blanks in a row, or a blank at the start or end of the line)";
  if (shown.size() > kShownLength) return "'" + shown.substr(0, kShownLength) + "...'";
  return "'" + shown + "'";
}


std::string TooLongReason() { return "has more than " + GroupedText(TMeshFile::kLongestValue) + " characters"; }

// Value i of a line as a single; on failure, why it is not one.
bool ConvertValue(const TLineTokens& tokens, size_t i, float& value, std::string& problem) {
  const std::string& text = tokens.Texts[i];
  const auto fail = [&](const std::string& why) {
    problem = "value " + std::to_string(i + 1) + " " + Quoted(tokens, i) + " " + why;
    return false;
  };
  if (text.size() > TMeshFile::kLongestValue) return fail(TooLongReason());
  double number = 0;
  try {
    number = StrToFloat(text);
  } catch (const TConvertError&) {
    return fail("is not a number");
  }
  if (std::fabs(number) > FLT_MAX) return fail("is too large for a single");
  value = static_cast<float>(number);
  return true;
}

}  // namespace

TMeshFile::TMeshFile(const std::string& path) : FFile(path) {
  TCountLine nodeCountLine, triangleCountLine;
  ScanLines(nodeCountLine, triangleCountLine);
  if (nodeCountLine.Number == 0) Refuse(0, "no line without a blank to hold the node count");
  if (triangleCountLine.Number == 0) {
    Refuse(nodeCountLine.Number, "no later line without a blank to hold the triangle count");
  }
  FNodeCount = ReadCount(nodeCountLine, "node count");
  FTriangleCount = ReadCount(triangleCountLine, "triangle count");
  CheckLinesExist(nodeCountLine, "node count", 2, int64_t{FNodeCount} + 1);
  CheckLinesExist(triangleCountLine, "triangle count", int64_t{FNodeCount} + 3,
                  int64_t{FNodeCount} + FTriangleCount + 2);
  CheckOutputSize();
  if (FTriangleCount > 0) {
    TByteReader reader(FFile, FNodeRunStart);
    for (int64_t line = 2; line < int64_t{FNodeCount} + 3; ++line) reader.SkipLine();
    FTriangleRunStart = reader.Position();
  }
}

void TMeshFile::Refuse(int64_t line, const std::string& reason) const {
  std::string where = "cannot read mesh file " + ShownPath(FileName()) + ": ";
  if (line > 0) where += "line " + std::to_string(line) + ": ";
  throw TRefusedError(FileName(), where + reason);
}

// The count lines are the lines without a blank: the first holds the node
// count, the last one after it the triangle count. Also finds where line 2
// begins and how many lines there are.
void TMeshFile::ScanLines(TCountLine& nodeCountLine, TCountLine& triangleCountLine) {
  TByteReader reader(FFile, 0);
  int64_t line = 1, start = 0;
  bool blank = false;
  const auto endLine = [&] {
    if (!blank) (nodeCountLine.Number == 0 ? nodeCountLine : triangleCountLine) = {line, start};
  };
  for (int b = reader.Next(); b != kEnd; b = reader.Next()) {
    if (b == '\n') {
      endLine();
      if (line == 1) FNodeRunStart = reader.Position();
      ++line;
      start = reader.Position();
      blank = false;
    } else if (IsBlank(b)) {
      blank = true;
    }
  }
  // A last line without a final line feed is a line all the same.
  if (reader.Position() > start) {
    endLine();
    FLineCount = line;
  } else {
    FLineCount = line - 1;
  }
}

int32_t TMeshFile::ReadCount(const TCountLine& line, const char* what) const {
  TByteReader reader(FFile, line.Start);
  TLineTokens tokens;
  ReadTokens(reader, 1, tokens);
  const std::string& text = tokens.Texts.front();
  const std::string named = std::string("the ") + what + " " + Quoted(tokens, 0);
  if (text.size() > kLongestValue) Refuse(line.Number, named + " " + TooLongReason());
  int32_t count = 0;
  try {
    count = StrToInt(text);
  } catch (const TConvertError&) {
    Refuse(line.Number, named + " is not a whole number");
  }
  if (count < 0) Refuse(line.Number, std::string("the ") + what + " " + text + " is negative");
  return count;
}

void TMeshFile::CheckLinesExist(const TCountLine& countLine, const char* what, int64_t first, int64_t last) const {
  if (last < first || last <= FLineCount) return;
  Refuse(countLine.Number, std::string("the ") + what + " asks for lines " + std::to_string(first) + " to " +
                               std::to_string(last) + ", but the file has " + std::to_string(FLineCount) +
                               " lines");
}

int64_t TMeshFile::MatFileSize() const {
  return kMatHeaderBytes + MatrixBytes(kValuesPerLine, FNodeCount) + MatrixBytes(kTriangleCorners, FTriangleCount);
}

void TMeshFile::CheckOutputSize() const {
  const int64_t limit = kOutputPerInputByte * FFile.Size() + kOutputAllowance;
  if (MatFileSize() <= limit) return;
  const int64_t nodes = MatrixBytes(kValuesPerLine, FNodeCount);
  const int64_t triangles = MatrixBytes(kTriangleCorners, FTriangleCount);
  std::string asks;
  if (nodes > limit) {
    asks = "its node count of " + GroupedText(FNodeCount) + " asks for " + GroupedText(nodes) + " bytes of NodesPts";
  } else if (triangles > limit) {
    asks = "its triangle count of " + GroupedText(FTriangleCount) + " asks for " + GroupedText(triangles) +
           " bytes of triangle";
  } else {
    asks = "its node count of " + GroupedText(FNodeCount) + " and triangle count of " + GroupedText(FTriangleCount) +
           " ask for a MAT-file of " + GroupedText(MatFileSize()) + " bytes";
  }
  throw TRefusedError(FileName(), "cannot convert mesh file " + ShownPath(FileName()) + ": " + asks + ", more than four times the file's " +
                      GroupedText(FFile.Size()) + " bytes and 1 MiB");
}

void TMeshFile::ReadRun(int64_t start, int64_t firstLine, int32_t count,
                        const std::function<void(const TNodeValues&)>& take) const {
  TByteReader reader(FFile, start);
  TLineTokens tokens;
  TNodeValues values;
  std::string problem;
  for (int32_t k = 0; k < count; ++k) {
    ReadTokens(reader, kValuesPerLine, tokens);
    values.fill(kMissing);
    for (size_t i = 0; i < tokens.Texts.size(); ++i) {
      if (!ConvertValue(tokens, i, values[i], problem)) Refuse(firstLine + k, problem);
    }
    take(values);
  }
}

void TMeshFile::ReadNodes(const std::function<void(const TNodeValues&)>& take) const {
  ReadRun(FNodeRunStart, 2, FNodeCount, take);
}

void TMeshFile::ReadTriangles(const std::function<void(const TTriangleCorners&)>& take) const {
  // Values 4 to 6 of a triangle line are checked as a node's are, but not kept.
  ReadRun(FTriangleRunStart, int64_t{FNodeCount} + 3, FTriangleCount,
          [&take](const TNodeValues& values) { take({values[0], values[1], values[2]}); });
}

void TMeshFile::WriteMeshMatrices(TMatWriter& writer) const {
  TMatArray nodes(writer, TMatClass::Double, "NodesPts", {.Rows = kValuesPerLine, .Columns = FNodeCount});
  ReadNodes([&nodes](const TNodeValues& values) {
    for (const float value : values) nodes.PutDouble(value);
  });
  nodes.Finish();
  TMatArray triangles(writer, TMatClass::Double, "triangle", {.Rows = kTriangleCorners, .Columns = FTriangleCount});
  ReadTriangles([&triangles](const TTriangleCorners& corners) {
    for (const float corner : corners) triangles.PutDouble(corner);
  });
  triangles.Finish();
}


}  // namespace quorvel

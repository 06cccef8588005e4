/*
 * Writes MATLAB Level 5 MAT-files, little-endian and uncompressed, to the writer's output.
 * TMatFileScope writes the 128-byte header once the scope is set up for the file. Each variable
 * then starts with WriteElementStart, which checks the sizes and emits the element's tag, array
 * flags, dimensions, name and data tag; the values and their padding follow. A text variable is
 * one char element of 16-bit units. A cell array is an outer element, sized in advance by
 * TextCellsBytes, followed by one nameless text element per cell.
 */
#include "matfile/mat_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "matfile/mat_types.h"
#include "platform/endian.h"
#include "platform/error.h"

namespace quorvel {

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kHeaderTextBytes = 116;  // bytes 116..123 (subsystem offset) stay blanks
constexpr uint16_t kVersion = 0x0100;
// Size words are signed 32-bit, so an element's size word and its value bytes may be at most 2^31
// - 1.
constexpr uint64_t kMaxSizeWord = std::numeric_limits<int32_t>::max();

// Indexed below by tm_wday % 7 and tm_mon % 12, so an out-of-range field still picks a name
// instead of reading past the table.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int32_t ClassCode(TMatClass cls) {
  switch (cls) {
    case TMatClass::Cell: return mx::Cell;
    case TMatClass::Char: return mx::Char;
    case TMatClass::Double: return mx::Double;
    case TMatClass::Single: return mx::Single;
    case TMatClass::Int16: return mx::Int16;
    case TMatClass::Int32: return mx::Int32;
    case TMatClass::UInt8: return mx::UInt8;
  }
  // Reached only for a value outside the enumerators; such a value is written as a double array.
  return mx::Double;
}

// The data type values of a class are stored as.
int32_t DataType(TMatClass cls) {
  // Char values go out as 16-bit units (mi::UInt16). A cell holds no values of its own, so it
  // falls through to mi::Matrix.
  switch (cls) {
    case TMatClass::Char: return mi::UInt16;
    case TMatClass::Double: return mi::Double;
    case TMatClass::Single: return mi::Single;
    case TMatClass::Int16: return mi::Int16;
    case TMatClass::Int32: return mi::Int32;
    case TMatClass::UInt8: return mi::UInt8;
    case TMatClass::Cell: break;
  }
  return mi::Matrix;
}

// Little-endian words gathered for one write.
class TWords {
 public:
  void Word(uint32_t v) {
    uint8_t b[4];
    // Stored little-endian whatever the host's byte order, so the words agree with the 'I','M'
    // mark in the header.
    StoreLE32(b, v);
    FBytes.insert(FBytes.end(), b, b + 4);
  }
  void Bytes(const std::string& text) { FBytes.insert(FBytes.end(), text.begin(), text.end()); }
  void Zeros(size_t n) { FBytes.insert(FBytes.end(), n, 0); }
  const std::vector<uint8_t>& Data() const { return FBytes; }

 private:
  std::vector<uint8_t> FBytes;
};

// Whether the values of an array fit one 32-bit size word. Checked one
// dimension at a time: three dimensions below 2^31 multiply past 64 bits, and
// their product would wrap round to a size that looks small.
bool ValuesFitSizeWord(TMatClass cls, const TMatDims& dims) {
  const int32_t pages = dims.Rank() == 3 ? dims.Pages : 1;
  // With a zero dimension there are no values, and any other dimension fits.
  if (dims.Rows == 0 || dims.Columns == 0 || pages == 0) return true;
  // A width of at least 1 keeps the counts themselves checked for a class whose width is 0.
  uint64_t bytes = std::max(ValueWidth(cls), 1u);
  for (const int32_t dimension : {dims.Rows, dims.Columns, pages}) {
    bytes *= static_cast<uint64_t>(dimension);
    // Checking after each multiplication keeps bytes at most 2^31 - 1 before the next factor, so
    // the product cannot pass 2^62. For example, width 8 x 65536 rows gives 524288, and x 4096
    // columns gives 2^31, which is refused.
    if (bytes > kMaxSizeWord) return false;
  }
  return true;
}

}  // namespace

TMatWriter::TMatWriter() : TMatWriter(std::make_unique<TOutputFile>()) {}

TMatWriter::TMatWriter(std::unique_ptr<TOutputSink> output) : FOutput(std::move(output)) {}

TMatWriter::~TMatWriter() = default;

void TMatWriter::Refuse(const std::string& name, const std::string& why) const {
  throw TFormatError("cannot write variable " + name + " to " + FOutput->Path() + ": " + why);
}

void TMatWriter::WriteHeader() {
  const std::tm tm = FClock->LocalNow();
  char date[64];
  std::snprintf(date, sizeof date, "%s %s %02d %02d:%02d:%02d %04d", kWeekdays[tm.tm_wday % 7],
                kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
  std::string text = std::string("MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: ") + date;
  if (!FRunIdentifier.empty()) text += ", run " + FRunIdentifier;
  // Pads with blanks, or cuts a long run identifier, to exactly 116 bytes.
  text.resize(kHeaderTextBytes, ' ');
  uint8_t header[kHeaderBytes];
  // Blanks first, so bytes 116..123 stay blanks after the text is copied in.
  std::memset(header, ' ', sizeof header);
  std::memcpy(header, text.data(), kHeaderTextBytes);
  StoreLE16(header + 124, kVersion);
  // Stored after the little-endian version, these bytes read "IM" in this byte order and "MI" in
  // the other.
  header[126] = 'I';
  header[127] = 'M';
  FOutput->Write(header, sizeof header);
}

void TMatWriter::WriteElementStart(TMatClass cls, const TMatDims& dims, const std::string& name, uint64_t total,
                                   std::optional<uint64_t> dataBytes) {
  if (name.size() > kMaxMatNameLength) Refuse(name, "a name may have at most 63 characters");
  if (dims.Rows < 0 || dims.Columns < 0 || dims.Pages < 0) Refuse(name, "a dimension is negative");
  if (!ValuesFitSizeWord(cls, dims)) {
    Refuse(name, std::to_string(dims.Rows) + " x " + std::to_string(dims.Columns) +
                     (dims.Rank() == 3 ? " x " + std::to_string(dims.Pages) : "") +
                     " values do not fit a MAT-file element");
  }
  // total counts the whole element, and its size word counts what follows the 8-byte tag.
  if (total - 8 > kMaxSizeWord) {
    Refuse(name, std::to_string(total) + " bytes do not fit a MAT-file element");
  }
  TWords w;
  w.Word(mi::Matrix);
  w.Word(static_cast<uint32_t>(total - 8));
  // Flags sub-element: tag, 8 bytes, then the class word and a zero word.
  w.Word(mi::UInt32);  // array flags: the class, no flag bits
  // With an 8-byte name field, a 2-D element spends 8 + 16 + 16 + 16 + 8 = 64 bytes before its
  // values, which is 56 after the tag.
  w.Word(8);
  w.Word(static_cast<uint32_t>(ClassCode(cls)));
  w.Word(0);
  w.Word(mi::Int32);
  // Two dimensions fill exactly 8 bytes. Three take 12, so a zero word pads them to 16.
  w.Word(static_cast<uint32_t>(4 * dims.Rank()));
  w.Word(static_cast<uint32_t>(dims.Rows));
  w.Word(static_cast<uint32_t>(dims.Columns));
  if (dims.Rank() == 3) {
    w.Word(static_cast<uint32_t>(dims.Pages));
    w.Word(0);
  }
  w.Word(mi::Int8);
  if (name.empty()) {
    // An empty name is a name tag of zero bytes, with no data after it.
    w.Word(0);
  } else if (name.size() <= kPaddedNameLength) {
    // Short names take eight bytes, padded with "_".
    w.Word(kPaddedNameLength);
    w.Bytes(name + std::string(kPaddedNameLength - name.size(), '_'));
  } else {
    w.Word(static_cast<uint32_t>(name.size()));
    w.Bytes(name);
    w.Zeros(PaddingFor(name.size()));
  }
  // Cell arrays pass no dataBytes, so no data tag is written; their cells follow as whole
  // elements.
  if (dataBytes) {
    w.Word(static_cast<uint32_t>(DataType(cls)));
    w.Word(static_cast<uint32_t>(*dataBytes));
  }
  FOutput->Write(w.Data().data(), w.Data().size());
}

void TMatWriter::WriteZeros(uint64_t n) {
  static const uint8_t kZeros[8] = {};
  // Padding only rounds a data block up to its boundary, so more than 8 bytes is refused. A count
  // of 0 writes nothing.
  if (n > sizeof kZeros) throw TError("cannot write " + FOutput->Path() + ": padding of more than 8 bytes");
  if (n > 0) FOutput->Write(kZeros, n);
}

// The characters as 16-bit code units: low byte the character's byte value,
// high byte 0.
void TMatWriter::WriteTextElement(const std::string& name, const std::string& text) {
  const TMatDims dims{.Rows = 1, .Columns = static_cast<int32_t>(text.size())};
  const uint64_t bytes = DataBytes(TMatClass::Char, dims);
  WriteElementStart(TMatClass::Char, dims, name, TextElementBytes(name, text), bytes);
  // The buffer is zero-filled, so every high byte and the padding after the units stay 0. For
  // example, "ab" becomes 61 00 62 00.
  std::vector<uint8_t> units(bytes + PaddingFor(bytes), 0);
  for (size_t i = 0; i < text.size(); ++i) units[2 * i] = static_cast<uint8_t>(text[i]);
  FOutput->Write(units.data(), units.size());
}

void TMatWriter::WriteText(const std::string& name, const std::string& text) {
  // Each character takes 2 bytes, so this keeps the data size within one size word.
  if (text.size() > kMaxSizeWord / 2) Refuse(name, "a text of " + std::to_string(text.size()) + " characters is too long");
  WriteTextElement(name, text);
}

void TMatWriter::WriteText(const std::string& name, int32_t length, const TTextPieces& text) {
  const TMatDims dims{.Rows = 1, .Columns = length};
  const uint64_t bytes = DataBytes(TMatClass::Char, dims);
  // The sizes are written from length before any piece arrives.
  WriteElementStart(TMatClass::Char, dims, name, ElementBytes(TMatClass::Char, dims, name), bytes);
  // The characters go out as 16-bit code units a piece at a time.
  std::vector<uint8_t> units;
  int64_t written = 0;
  text([&](std::string_view piece) {
    // Each chunk needs at most 65536 bytes of units, whatever the size of the piece.
    constexpr size_t kPieceChars = 32768;
    for (size_t from = 0; from < piece.size(); from += kPieceChars) {
      const size_t n = std::min(kPieceChars, piece.size() - from);
      units.assign(2 * n, 0);
      for (size_t i = 0; i < n; ++i) units[2 * i] = static_cast<uint8_t>(piece[from + i]);
      FOutput->Write(units.data(), units.size());
    }
    written += static_cast<int64_t>(piece.size());
  });
  // The element's sizes already went out from length, so a piece count that differs can only be
  // detected here, after the bytes were written.
  if (written != length) {
    throw TError("cannot write variable " + name + " to " + FOutput->Path() + ": " + std::to_string(written) +
                 " characters written where " + std::to_string(length) + " were declared");
  }
  WriteZeros(PaddingFor(bytes));
}

namespace {

// The cell a text makes, one at a time: a million cells are never copied whole.
std::string CellText(const std::string& text, TMatWriter::TCellText form) {
  // The text plus eight blanks is cut to eight characters: "ab" becomes "ab      " and
  // "abcdefghij" becomes "abcdefgh".
  if (form == TMatWriter::TCellText::EightCharacters) return (text + std::string(8, ' ')).substr(0, 8);
  return text;
}

}  // namespace

uint64_t TMatWriter::TextCellsBytes(const std::string& name, size_t count, const TCellSource& cellAt,
                                    TCellText form) {
  uint64_t cell_bytes = 0;
  if (form == TCellText::EightCharacters) {
    // Every cell has eight characters, whatever its text.
    cell_bytes = count * TextElementBytes("", std::string(8, ' '));
  } else {
    // Calls cellAt for every cell. Writing calls it again, so cellAt must give the same text both
    // times or the outer size will not match the bytes written.
    for (size_t k = 0; k < count; ++k) cell_bytes += TextElementBytes("", cellAt(k));
  }
  // The count is clamped so the cast cannot wrap. WriteTextCells refuses a larger count before
  // writing anything.
  const TMatDims dims{.Rows = 1, .Columns = static_cast<int32_t>(std::min<size_t>(count, kMaxSizeWord))};
  return ElementBytes(TMatClass::Cell, dims, name, cell_bytes);
}

uint64_t TMatWriter::TextCellsBytes(const std::string& name, const std::vector<std::string>& texts, TCellText form) {
  return TextCellsBytes(name, texts.size(), [&texts](size_t k) { return texts[k]; }, form);
}

void TMatWriter::WriteTextCells(const std::string& name, size_t count, const TCellSource& cellAt, TCellText form) {
  // The refusal comes before any byte of the element is written.
  if (count > kMaxSizeWord) Refuse(name, "too many cells");
  const TMatDims dims{.Rows = 1, .Columns = static_cast<int32_t>(count)};
  WriteElementStart(TMatClass::Cell, dims, name, TextCellsBytes(name, count, cellAt, form));
  for (size_t k = 0; k < count; ++k) WriteTextElement("", CellText(cellAt(k), form));
}

void TMatWriter::WriteTextCells(const std::string& name, const std::vector<std::string>& texts, TCellText form) {
  WriteTextCells(name, texts.size(), [&texts](size_t k) { return texts[k]; }, form);
}

TMatFileScope::TMatFileScope(TMatWriter& writer, const std::string& path) : FScope(writer.Output(), path) {
  // The header is written only after FScope has been set up on the writer's output for path.
  writer.WriteHeader();
}

}  // namespace quorvel

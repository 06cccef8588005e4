#include "matfile/mat_array.h"

#include <cstring>

#include "platform/endian.h"
#include "platform/error.h"

namespace quorvel {

namespace {

unsigned WidthOf(TMatClass cls) {
  switch (cls) {
    case TMatClass::Double: return 8;
    case TMatClass::Single:
    case TMatClass::Int32: return 4;
    case TMatClass::Int16: return 2;
    case TMatClass::UInt8: return 1;
  }
  return 8;
}

}  // namespace

TMatArray::TMatArray(TForm2& form2, TMatClass cls, const std::string& name, int32_t columns, int32_t rows,
                     int32_t pages)
    : FForm2(form2), FName(name), FWidth(WidthOf(cls)) {
  if (pages > 0) {
    if (cls == TMatClass::UInt8) {
      FForm2.BeginUInt8Array3D(name, columns, rows, pages);
    } else {
      FForm2.BeginDoubleArray3D(name, columns, rows, pages);
    }
    FDeclared = int64_t{columns} * rows * pages;
    return;
  }
  switch (cls) {
    case TMatClass::Double: FForm2.BeginDoubleMatrix(name, columns, rows); break;
    case TMatClass::Single: FForm2.BeginSingleMatrix(name, columns, rows); break;
    case TMatClass::Int16: FForm2.BeginInt16Matrix(name, columns, rows); break;
    case TMatClass::Int32: FForm2.BeginInt32Matrix(name, columns, rows); break;
    case TMatClass::UInt8: FForm2.BeginUInt8Array3D(name, columns, rows, 1); break;
  }
  FDeclared = int64_t{columns} * rows;
}

uint8_t* TMatArray::Slot() {
  if (FFill + FWidth > TForm2::kMatBufferSize) Flush();
  uint8_t* slot = FForm2.MatBuffer.data() + FFill;
  FFill += FWidth;
  ++FWritten;
  return slot;
}

void TMatArray::PutDouble(double value) { StoreLEDouble(Slot(), value); }

void TMatArray::PutSingle(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  StoreLE32(Slot(), bits);
}

void TMatArray::PutInt16(int16_t value) { StoreLE16(Slot(), static_cast<uint16_t>(value)); }
void TMatArray::PutInt32(int32_t value) { StoreLE32(Slot(), static_cast<uint32_t>(value)); }
void TMatArray::PutUInt8(uint8_t value) { *Slot() = value; }

void TMatArray::Flush() {
  if (FFill > 0) FForm2.WriteBuffer(FFill);
  FFill = 0;
}

uint8_t* TMatArray::BulkBuffer() {
  Flush();
  return FForm2.MatBuffer.data();
}

void TMatArray::WriteFromBuffer(size_t bytes) { WriteBytes(FForm2.MatBuffer.data(), bytes); }

void TMatArray::WriteBytes(const uint8_t* data, size_t bytes) {
  FForm2.MatOutput().Write(data, bytes);
  FWritten += static_cast<int64_t>(bytes / FWidth);
}

void TMatArray::Finish() {
  Flush();
  if (FWritten != FDeclared) {
    throw TError("cannot write variable " + FName + " to " + FForm2.MatOutput().Path() + ": " +
                 std::to_string(FWritten) + " values written where " + std::to_string(FDeclared) +
                 " were declared");
  }
  FForm2.WriteZeros(TForm2::PaddingFor(static_cast<uint64_t>(FDeclared) * FWidth));
}

}  // namespace quorvel

/*
 * Writes one numeric MAT array element. The constructor writes the element's header, with sizes
 * from ElementBytes and DataBytes. Each Put call takes a value-wide slot in the writer's shared
 * buffer, and the buffer is flushed to the output when the next slot would not fit. WriteValues
 * flushes first, so its bytes follow those already put. Finish must come last: it flushes, checks
 * the count and pads.
 */
#include "matfile/mat_array.h"

#include <cstring>

#include "platform/endian.h"
#include "platform/error.h"

namespace quorvel {

TMatArray::TMatArray(TMatWriter& writer, TMatClass cls, const std::string& name, const TMatDims& dims)
    : FWriter(writer),
      FName(name),
      FClass(cls),
      FWidth(ValueWidth(cls)),
      FDeclared(static_cast<int64_t>(dims.Count())) {
  // ValueWidth gives 0 for Cell, and a Char array is not one of this writer's Put classes.
  if (cls == TMatClass::Cell || cls == TMatClass::Char) {
    throw TError("cannot write variable " + name + ": a numeric array was asked for another class");
  }
  FWriter.WriteElementStart(cls, dims, name, ElementBytes(cls, dims, name), DataBytes(cls, dims));
  // The buffer belongs to the writer and is allocated once; later arrays of the same writer reuse
  // it.
  if (!FWriter.FBuffer) FWriter.FBuffer.reset(new uint8_t[TMatWriter::kBufferBytes]);
}

uint8_t* TMatArray::Slot() {
  // A value is never split across two writes: when its slot would cross the buffer's end, what is
  // gathered goes out first.
  if (FFill + FWidth > TMatWriter::kBufferBytes) Flush();
  uint8_t* slot = FWriter.FBuffer.get() + FFill;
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
  if (FFill > 0) FWriter.Output().Write(FWriter.FBuffer.get(), FFill);
  FFill = 0;
}

void TMatArray::WriteValues(const uint8_t* data, size_t bytes) {
  Flush();
  FWriter.Output().Write(data, bytes);
  // Counts whole values, so that Finish can compare them with the declared count.
  FWritten += static_cast<int64_t>(bytes / FWidth);
}

void TMatArray::Finish() {
  Flush();
  if (FWritten != FDeclared) {
    throw TError("cannot write variable " + FName + " to " + FWriter.Output().Path() + ": " +
                 std::to_string(FWritten) + " values written where " + std::to_string(FDeclared) +
                 " were declared");
  }
  // For example, three int16 values take 6 bytes and get 2 zero bytes.
  FWriter.WriteZeros(PaddingFor(static_cast<uint64_t>(FDeclared) * FWidth));
}

}  // namespace quorvel

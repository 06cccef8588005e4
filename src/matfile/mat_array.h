#pragma once
// The values of one numeric array of any size: gathered in the writer's
// buffer and written whenever it is full (so a double array goes out in
// blocks of exactly TMatWriter::kBufferBytes), or handed over in blocks the
// caller has ready. Finish adds the padding and checks that exactly the
// declared number of values came.
#include <cstdint>
#include <string>

#include "matfile/mat_element.h"
#include "matfile/mat_writer.h"

namespace quorvel {

class TMatArray {
 public:
  // Writes the element's header: a numeric array of class cls (not Cell or
  // Char) and dimensions dims.
  TMatArray(TMatWriter& writer, TMatClass cls, const std::string& name, const TMatDims& dims);

  void PutDouble(double value);
  void PutSingle(float value);
  void PutInt16(int16_t value);
  void PutInt32(int32_t value);
  void PutUInt8(uint8_t value);
  // Writes bytes of whole values, already little-endian, after what was put.
  void WriteValues(const uint8_t* data, size_t bytes);

  // Values still to come.
  int64_t Remaining() const { return FDeclared - FWritten; }

  // Writes what is pending and the padding to a multiple of 8 bytes. Throws
  // when the values written differ from the declared count (an element whose
  // size word lied would make the file unreadable).
  void Finish();

 private:
  uint8_t* Slot();
  void Flush();

  TMatWriter& FWriter;
  std::string FName;
  TMatClass FClass;
  unsigned FWidth;
  int64_t FDeclared;
  int64_t FWritten = 0;
  size_t FFill = 0;
};

}  // namespace quorvel

#pragma once
// The data of one numeric array of any size, written through MatBuffer: values
// are gathered in the buffer and written whenever it is full (so a double
// array goes out in blocks of exactly 3,000,000 bytes), and Finish adds the
// padding and checks that exactly the declared number of values came.
#include <cstdint>
#include <string>

#include "matfile/mat_writer.h"

namespace quorvel {

enum class TMatClass { Double, Single, Int16, Int32, UInt8 };

class TMatArray {
 public:
  // Writes the element's header: a columns x rows matrix, or with pages > 0 a
  // columns x rows x pages array (uint8 and double only).
  TMatArray(TForm2& form2, TMatClass cls, const std::string& name, int32_t columns, int32_t rows,
            int32_t pages = 0);

  void PutDouble(double value);
  void PutSingle(float value);
  void PutInt16(int16_t value);
  void PutInt32(int32_t value);
  void PutUInt8(uint8_t value);

  // For bulk copies: writes out what is pending and hands the whole of
  // MatBuffer to the caller, who fills its start and passes the byte count
  // (whole values) to WriteFromBuffer.
  uint8_t* BulkBuffer();
  void WriteFromBuffer(size_t bytes);
  // Writes bytes (whole values, little-endian) from anywhere in MatBuffer.
  void WriteBytes(const uint8_t* data, size_t bytes);

  // Values still to come.
  int64_t Remaining() const { return FDeclared - FWritten; }
  unsigned Width() const { return FWidth; }

  // Writes what is pending and the padding to a multiple of 8 bytes. Throws
  // when the values written differ from the declared count (an element whose
  // size word lied would make the file unreadable).
  void Finish();

 private:
  uint8_t* Slot();
  void Flush();

  TForm2& FForm2;
  std::string FName;
  unsigned FWidth;
  int64_t FDeclared;
  int64_t FWritten = 0;
  size_t FFill = 0;
};

}  // namespace quorvel

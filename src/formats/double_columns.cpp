/*
 * Writes a double matrix's data in buffer-sized pieces: as many whole columns as MatBuffer holds
 * are packed through PutDouble, then written with WriteBuffer.
 */
#include "formats/double_columns.h"

#include <vector>

#include "platform/error.h"

namespace quorvel {

void WriteDoubleColumns(TForm2& form2, int32_t columns, int32_t rows, const TColumnFiller& fill) {
  // Without rows nothing is written, whatever the column count.
  if (rows <= 0) return;
  const size_t columnBytes = 8 * static_cast<size_t>(rows);
  const size_t perPiece = form2.MatBuffer.size() / columnBytes;
  // E.g. 1000 rows take 8000 bytes per column; a buffer smaller than one column is refused.
  if (perPiece == 0) throw TFormatError("a matrix column of " + std::to_string(rows) + " rows does not fit the MAT buffer");
  std::vector<double> values(static_cast<size_t>(rows));
  int32_t column = 0;
  while (column < columns) {
    size_t filled = 0;
    for (size_t k = 0; k < perPiece && column < columns; ++k, ++column) {
      fill(column, values.data());
      for (double v : values) {
        form2.PutDouble(filled, v);
        filled += 8;
      }
    }
    form2.WriteBuffer(filled);
  }
}

}  // namespace quorvel

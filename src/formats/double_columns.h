#pragma once
// The data of a double matrix written column by column through MatBuffer, in
// as many pieces as its size needs, so no matrix is limited by the buffer.
#include <cstdint>
#include <functional>

#include "matfile/mat_writer.h"

namespace quorvel {

// fill(column, values) puts the rows values of one column into values[0..rows).
using TColumnFiller = std::function<void(int32_t column, double* values)>;

// Writes columns x rows doubles (column-major) after a BeginDoubleMatrix call.
void WriteDoubleColumns(TForm2& form2, int32_t columns, int32_t rows, const TColumnFiller& fill);

}  // namespace quorvel

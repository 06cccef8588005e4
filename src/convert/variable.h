#pragma once
// One MAT variable a conversion writes: its name, class and shape, all known
// before anything is written (so the size of every output file is known in
// advance), and what writes its values.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "matfile/mat_array.h"
#include "matfile/mat_writer.h"

namespace quorvel {

struct TVariable {
  std::string Name;
  TMatClass Class = TMatClass::Double;
  TMatDims Dims;                    // a numeric array's shape
  std::vector<std::string> Texts;   // a char variable's text, or a cell array's cells
  TMatWriter::TCellText CellForm = TMatWriter::TCellText::Whole;
  // A cell array of CellCount cells made one at a time, in place of Texts.
  size_t CellCount = 0;
  TMatWriter::TCellSource CellAt;
  // Puts exactly Dims.Count() values into a numeric array.
  std::function<void(TMatArray&)> Values;

  // The bytes of its element in the file.
  uint64_t Bytes() const;
  void Write(TMatWriter& writer) const;
};
using TVariables = std::vector<TVariable>;

// A numeric array of class cls and shape dims, whose values values puts.
TVariable NumericVariable(std::string name, TMatClass cls, TMatDims dims, std::function<void(TMatArray&)> values);
// A char array of one row.
TVariable TextVariable(std::string name, std::string text);
// A cell array of one row of texts, whole or in eight characters each.
TVariable CellVariable(std::string name, std::vector<std::string> cells,
                       TMatWriter::TCellText form = TMatWriter::TCellText::Whole);
// A cell array of one row of count texts, each made when it is needed.
TVariable CellVariable(std::string name, size_t count, TMatWriter::TCellSource cellAt);

}  // namespace quorvel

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
  std::string Text;                 // a char variable's text
  // Or its text made as it is written, Dims.Columns characters: a text that
  // may be large (the manifest of a file of a million data skips).
  TMatWriter::TTextPieces TextPieces;
  // A cell array's cells: how many, and the text of each, made when it is
  // needed (a million channel names are never held at once).
  size_t Cells = 0;
  TMatWriter::TCellSource CellText;
  TMatWriter::TCellText CellForm = TMatWriter::TCellText::Whole;
  // Puts exactly Dims.Count() values into a numeric array.
  std::function<void(TMatArray&)> Values;

  // The bytes of its element in the file.
  uint64_t Bytes() const;
  void Write(TMatWriter& writer) const;
};
using TVariables = std::vector<TVariable>;
// Where a step hands its variables, one at a time and in order. A
// conversion runs its steps once to size its outputs and again for each
// output it writes, so that a file asking for a million variables (a date
// or a projection in every tag) never holds them all at once.
using TVariableSink = std::function<void(TVariable)>;

// A numeric array of class cls and shape dims, whose values values puts.
TVariable NumericVariable(std::string name, TMatClass cls, TMatDims dims, std::function<void(TMatArray&)> values);
// A char array of one row.
TVariable TextVariable(std::string name, std::string text);
// The same of length characters that text makes as it is written.
TVariable TextVariable(std::string name, int32_t length, TMatWriter::TTextPieces text);
// A cell array of one row of texts, whole or in eight characters each.
TVariable CellVariable(std::string name, std::vector<std::string> cells,
                       TMatWriter::TCellText form = TMatWriter::TCellText::Whole);
// The same of cells texts, cell k's made by text when it is needed.
TVariable CellVariable(std::string name, size_t cells, TMatWriter::TCellSource text,
                       TMatWriter::TCellText form = TMatWriter::TCellText::Whole);

}  // namespace quorvel

/*
 * Describes one MAT variable and builds and writes it, choosing the form by class. Char and cell
 * variables are sized and written by the writer's text routines. Every other class goes through a
 * TMatArray that Values fills before Finish closes it. Bytes makes the same choice as Write, so a
 * size computed before writing matches what Write later puts out. The factory functions start from
 * Named and set only the fields their kind reads.
 */
#include "convert/variable.h"

#include <memory>
#include <utility>

#include "matfile/mat_element.h"

namespace quorvel {

uint64_t TVariable::Bytes() const {
  switch (Class) {
    // With TextPieces set, the text is sized from Dims like any element (1 row of length
    // characters); otherwise it is sized from the Text held.
    case TMatClass::Char: return TextPieces ? ElementBytes(Class, Dims, Name) : TextElementBytes(Name, Text);
    case TMatClass::Cell: return TMatWriter::TextCellsBytes(Name, Cells, CellText, CellForm);
    default: return ElementBytes(Class, Dims, Name);
  }
}

void TVariable::Write(TMatWriter& writer) const {
  switch (Class) {
    case TMatClass::Char:
      if (TextPieces) {
        // Dims.Columns passes the length given to the factory, so the pieces are asked for exactly
        // that many characters.
        writer.WriteText(Name, Dims.Columns, TextPieces);
      } else {
        writer.WriteText(Name, Text);
      }
      return;
    case TMatClass::Cell: writer.WriteTextCells(Name, Cells, CellText, CellForm); return;
    default: break;
  }
  TMatArray array(writer, Class, Name, Dims);
  Values(array);
  array.Finish();
}

namespace {

TVariable Named(std::string name, TMatClass cls) {
  TVariable variable;
  variable.Name = std::move(name);
  variable.Class = cls;
  return variable;
}

}  // namespace

TVariable NumericVariable(std::string name, TMatClass cls, TMatDims dims, std::function<void(TMatArray&)> values) {
  TVariable variable = Named(std::move(name), cls);
  variable.Dims = dims;
  variable.Values = std::move(values);
  return variable;
}

TVariable TextVariable(std::string name, std::string text) {
  TVariable variable = Named(std::move(name), TMatClass::Char);
  variable.Text = std::move(text);
  return variable;
}

TVariable TextVariable(std::string name, int32_t length, TMatWriter::TTextPieces text) {
  TVariable variable = Named(std::move(name), TMatClass::Char);
  // A made text has no Text to measure, so its shape is stored here and Bytes sizes it through
  // ElementBytes.
  variable.Dims = {.Rows = 1, .Columns = length};
  variable.TextPieces = std::move(text);
  return variable;
}

TVariable CellVariable(std::string name, std::vector<std::string> cells, TMatWriter::TCellText form) {
  const size_t count = cells.size();
  // The vector sits behind a shared pointer, so every copy of the variable, and of CellText,
  // shares it instead of copying it; cell k is returned by value.
  auto held = std::make_shared<const std::vector<std::string>>(std::move(cells));
  return CellVariable(std::move(name), count, [held](size_t k) { return (*held)[k]; }, form);
}

TVariable CellVariable(std::string name, size_t cells, TMatWriter::TCellSource text, TMatWriter::TCellText form) {
  TVariable variable = Named(std::move(name), TMatClass::Cell);
  variable.Cells = cells;
  variable.CellText = std::move(text);
  variable.CellForm = form;
  return variable;
}

}  // namespace quorvel

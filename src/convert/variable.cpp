#include "convert/variable.h"

#include <memory>
#include <utility>

#include "matfile/mat_element.h"

namespace quorvel {

uint64_t TVariable::Bytes() const {
  switch (Class) {
    case TMatClass::Char: return TextElementBytes(Name, Text);
    case TMatClass::Cell: return TMatWriter::TextCellsBytes(Name, Cells, CellText, CellForm);
    default: return ElementBytes(Class, Dims, Name);
  }
}

void TVariable::Write(TMatWriter& writer) const {
  switch (Class) {
    case TMatClass::Char: writer.WriteText(Name, Text); return;
    case TMatClass::Cell: writer.WriteTextCells(Name, Cells, CellText, CellForm); return;
    default: break;
  }
  TMatArray array(writer, Class, Name, Dims);
  Values(array);
  array.Finish();
}

TVariable NumericVariable(std::string name, TMatClass cls, TMatDims dims, std::function<void(TMatArray&)> values) {
  TVariable variable{.Name = std::move(name), .Class = cls, .Dims = dims};
  variable.Values = std::move(values);
  return variable;
}

TVariable TextVariable(std::string name, std::string text) {
  return {.Name = std::move(name), .Class = TMatClass::Char, .Text = std::move(text)};
}

TVariable CellVariable(std::string name, std::vector<std::string> cells, TMatWriter::TCellText form) {
  const size_t count = cells.size();
  auto held = std::make_shared<const std::vector<std::string>>(std::move(cells));
  return CellVariable(std::move(name), count, [held](size_t k) { return (*held)[k]; }, form);
}

TVariable CellVariable(std::string name, size_t cells, TMatWriter::TCellSource text, TMatWriter::TCellText form) {
  return {.Name = std::move(name), .Class = TMatClass::Cell, .Cells = cells, .CellText = std::move(text), .CellForm = form};
}

}  // namespace quorvel

#include "convert/variable.h"

#include <utility>

#include "matfile/mat_element.h"

namespace quorvel {

uint64_t TVariable::Bytes() const {
  switch (Class) {
    case TMatClass::Char: return TextElementBytes(Name, Texts.front());
    case TMatClass::Cell:
      return CellAt ? TMatWriter::TextCellsBytes(Name, CellCount, CellAt, CellForm)
                    : TMatWriter::TextCellsBytes(Name, Texts, CellForm);
    default: return ElementBytes(Class, Dims, Name);
  }
}

void TVariable::Write(TMatWriter& writer) const {
  switch (Class) {
    case TMatClass::Char: writer.WriteText(Name, Texts.front()); return;
    case TMatClass::Cell:
      if (CellAt) {
        writer.WriteTextCells(Name, CellCount, CellAt, CellForm);
      } else {
        writer.WriteTextCells(Name, Texts, CellForm);
      }
      return;
    default: break;
  }
  TMatArray array(writer, Class, Name, Dims);
  Values(array);
  array.Finish();
}

TVariable NumericVariable(std::string name, TMatClass cls, TMatDims dims, std::function<void(TMatArray&)> values) {
  TVariable variable;
  variable.Name = std::move(name);
  variable.Class = cls;
  variable.Dims = dims;
  variable.Values = std::move(values);
  return variable;
}

TVariable TextVariable(std::string name, std::string text) {
  TVariable variable;
  variable.Name = std::move(name);
  variable.Class = TMatClass::Char;
  variable.Texts = {std::move(text)};
  return variable;
}

TVariable CellVariable(std::string name, std::vector<std::string> cells, TMatWriter::TCellText form) {
  TVariable variable;
  variable.Name = std::move(name);
  variable.Class = TMatClass::Cell;
  variable.Texts = std::move(cells);
  variable.CellForm = form;
  return variable;
}

TVariable CellVariable(std::string name, size_t count, TMatWriter::TCellSource cellAt) {
  TVariable variable;
  variable.Name = std::move(name);
  variable.Class = TMatClass::Cell;
  variable.CellCount = count;
  variable.CellAt = std::move(cellAt);
  return variable;
}

}  // namespace quorvel

#include "convert/variable.h"

#include <utility>

#include "matfile/mat_element.h"

namespace quorvel {

uint64_t TVariable::Bytes() const {
  switch (Class) {
    case TMatClass::Char: return TextElementBytes(Name, Texts.front());
    case TMatClass::Cell: return TMatWriter::TextCellsBytes(Name, Texts, CellForm);
    default: return ElementBytes(Class, Dims, Name);
  }
}

void TVariable::Write(TMatWriter& writer) const {
  switch (Class) {
    case TMatClass::Char: writer.WriteText(Name, Texts.front()); return;
    case TMatClass::Cell: writer.WriteTextCells(Name, Texts, CellForm); return;
    default: break;
  }
  TMatArray array(writer, Class, Name, Dims);
  Values(array);
  array.Finish();
}

TVariable NumericVariable(std::string name, TMatClass cls, TMatDims dims, std::function<void(TMatArray&)> values) {
  return {std::move(name), cls, dims, {}, TMatWriter::TCellText::Whole, std::move(values)};
}

TVariable TextVariable(std::string name, std::string text) {
  return {std::move(name), TMatClass::Char, {}, {std::move(text)}, TMatWriter::TCellText::Whole, {}};
}

TVariable CellVariable(std::string name, std::vector<std::string> cells, TMatWriter::TCellText form) {
  return {std::move(name), TMatClass::Cell, {}, std::move(cells), form, {}};
}

}  // namespace quorvel

#include "support/mat_reader.h"

#include <matio.h>

#include <cstring>
#include <stdexcept>

namespace quorvel::test {

namespace {

std::string CharData(matvar_t* v) {
  std::string text;
  const size_t n = v->nbytes / (v->data_size > 0 ? v->data_size : 1);
  for (size_t i = 0; i < n; ++i) {
    if (v->data_size == 2) {
      text += static_cast<char>(static_cast<const uint16_t*>(v->data)[i]);
    } else {
      text += static_cast<const char*>(v->data)[i];
    }
  }
  return text;
}

template <typename T>
void Append(std::vector<double>& out, const void* data, size_t n) {
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<double>(static_cast<const T*>(data)[i]));
}

}  // namespace

std::vector<TMatVar> ReadMatFile(const std::string& path) {
  mat_t* mat = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
  if (mat == nullptr) throw std::runtime_error("libmatio cannot open " + path);
  std::vector<TMatVar> vars;
  while (matvar_t* v = Mat_VarReadNext(mat)) {
    TMatVar var;
    var.Name = v->name != nullptr ? v->name : "";
    var.ClassType = v->class_type;
    var.Dims.assign(v->dims, v->dims + v->rank);
    size_t count = 1;
    for (size_t d : var.Dims) count *= d;
    if (v->class_type == MAT_C_CELL) {
      for (size_t i = 0; i < count; ++i) {
        matvar_t* cell = Mat_VarGetCell(v, static_cast<int>(i));
        if (cell == nullptr || cell->data == nullptr) throw std::runtime_error("empty cell in " + path);
        var.Cells.push_back(CharData(cell));
      }
    } else if (v->class_type == MAT_C_CHAR) {
      if (count > 0 && v->data == nullptr) throw std::runtime_error("no char data in " + path);
      if (count > 0) var.Text = CharData(v);
    } else {
      if (count > 0 && v->data == nullptr) throw std::runtime_error("no data for " + var.Name + " in " + path);
      switch (v->class_type) {
        case MAT_C_DOUBLE: Append<double>(var.Values, v->data, count); break;
        case MAT_C_SINGLE: Append<float>(var.Values, v->data, count); break;
        case MAT_C_INT16: Append<int16_t>(var.Values, v->data, count); break;
        case MAT_C_INT32: Append<int32_t>(var.Values, v->data, count); break;
        case MAT_C_UINT8: Append<uint8_t>(var.Values, v->data, count); break;
        default: break;
      }
    }
    Mat_VarFree(v);
    vars.push_back(std::move(var));
  }
  Mat_Close(mat);
  return vars;
}

std::vector<TMatVar> VarsNamed(const std::vector<TMatVar>& vars, const std::string& name) {
  std::vector<TMatVar> out;
  for (const auto& v : vars) {
    if (v.Name == name) out.push_back(v);
  }
  return out;
}

std::string VarNames(const std::vector<TMatVar>& vars) {
  std::string text;
  for (const auto& v : vars) text += (text.empty() ? "" : " ") + v.Name;
  return text;
}

std::string ContentNames(const std::vector<TMatVar>& vars) {
  std::vector<TMatVar> content;
  for (const TMatVar& v : vars) {
    if (v.Name != "MeasDateUTC" && v.Name != "SourceFile" && v.Name != "NextFile" && v.Name != "MeasId__" &&
        v.Name != "Manifest") {
      content.push_back(v);
    }
  }
  return VarNames(content);
}

}  // namespace quorvel::test

/*
 * Reads MAT-files with libmatio into plain TMatVar records and compares two outputs byte for byte.
 * ReadMatFile walks the variables in file order, turns char data and char cells into strings and
 * numeric data into doubles, and frees each matio variable once copied. SameApartFromTheRun finds
 * each file's last element by walking size words from byte 128 and drops the run value from a
 * trailing manifest. It then compares the rest from byte 116 in 1 MiB pieces.
 */
#include "support/mat_reader.h"

#include <matio.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace quorvel::test {

namespace {

std::string CharData(matvar_t* v) {
  std::string text;
  // The character count is the byte count divided by the element size, with 1 used when the size
  // is zero. Two-byte characters are narrowed to their low byte.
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
  // T is the stored element type, and each value is widened to double in storage order.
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
    // The count is the product of the dimensions, so any zero dimension gives zero and no data is
    // read.
    var.Dims.assign(v->dims, v->dims + v->rank);
    size_t count = 1;
    for (size_t d : var.Dims) count *= d;
    if (v->class_type == MAT_C_CELL) {
      for (size_t i = 0; i < count; ++i) {
        // Every cell is read as char data, and a missing cell or one without data throws.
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
        // Other classes leave Values empty.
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

namespace {

// Where a MAT-file's last element begins: its size words walked from the
// first element on; the file's size when it holds none.
uint64_t LastElementAt(std::ifstream& in, uint64_t size) {
  // Elements start after the 128-byte header, and each one advances by its 8-byte tag plus the
  // little-endian size in tag bytes 4 to 7. For example, a 40-byte element at 128 puts the next
  // one at 176.
  uint64_t at = 128, last = size;
  while (at + 8 <= size) {
    uint8_t tag[8];
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(tag), sizeof tag);
    last = at;
    at += 8 + (tag[4] | (tag[5] << 8) | (tag[6] << 16) | (uint64_t{tag[7]} << 24));
  }
  // A read past the end leaves the stream failed, so its state is cleared for the later seeks and
  // reads.
  in.clear();
  return last;
}

std::string BytesOf(std::ifstream& in, uint64_t from, uint64_t to) {
  std::string bytes(to > from ? to - from : 0, '\0');
  in.seekg(static_cast<std::streamoff>(from));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The manifest element's text (a char array named "Manifest": its
// characters after 64 bytes of element header, one in every two bytes) with
// its run's value left out; none for another element.
std::optional<std::string> ManifestWithoutRun(const std::string& element) {
  if (element.size() < 64 || element.compare(48, 8, "Manifest") != 0) return std::nullopt;
  std::string text;
  for (size_t k = 64; k + 1 < element.size(); k += 2) text += element[k];
  // For example, text holding "run":"abc" comes back with abc erased, and text without that key
  // comes back whole.
  const size_t run = text.find("\"run\":\"");
  if (run == std::string::npos) return text;
  const size_t end = text.find('"', run + 7);
  return text.erase(run + 7, end - run - 7);
}

}  // namespace

::testing::AssertionResult SameApartFromTheRun(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary | std::ios::ate), y(b, std::ios::binary | std::ios::ate);
  if (!x || !y) return ::testing::AssertionFailure() << "cannot open " << a << " or " << b;
  const auto x_size = static_cast<uint64_t>(x.tellg()), y_size = static_cast<uint64_t>(y.tellg());
  uint64_t x_end = LastElementAt(x, x_size), y_end = LastElementAt(y, y_size);
  const std::optional<std::string> x_manifest = ManifestWithoutRun(BytesOf(x, x_end, x_size));
  const std::optional<std::string> y_manifest = ManifestWithoutRun(BytesOf(y, y_end, y_size));
  if (x_manifest != y_manifest) {
    return ::testing::AssertionFailure() << a << " and " << b << ": their manifests differ beyond the run: "
                                         << x_manifest.value_or("(none)") << " and " << y_manifest.value_or("(none)");
  }
  // Without manifests, the whole files are compared. With them, the manifests already matched, so
  // only the bytes before them are compared.
  if (!x_manifest) x_end = x_size, y_end = y_size;
  if (x_end != y_end) return ::testing::AssertionFailure() << a << " and " << b << " differ in size";
  constexpr uint64_t kPiece = 1 << 20;
  // Bytes before 116 are skipped, so the header text may differ between runs.
  for (uint64_t at = 116; at < x_end; at += kPiece) {
    const uint64_t to = std::min(x_end, at + kPiece);
    if (BytesOf(x, at, to) != BytesOf(y, at, to)) {
      return ::testing::AssertionFailure() << a << " and " << b << " differ between byte " << at << " and " << to;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quorvel::test

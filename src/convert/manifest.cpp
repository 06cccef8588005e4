// The manifest: the last variable of every output file, a JSON object in
// ASCII that says what the conversion knew and a loader would otherwise have
// to guess: the run, which FIFF file and which of its outputs this is, where
// the samples of raw_data lie in the recording's count, and the outputs of
// the files before and after it in a split set.
//
//   {"format":1,"run":"...","source":"run1.fif","base":"run1","files":["run1_01.mat","run1_02.mat"],
//    "part":1,"parts":2,"stretches":[[1,1000,0],[1001,500,1520]],"next":"run1-1","previous":""}
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "convert/output_names.h"
#include "convert/steps.h"
#include "platform/error.h"

namespace quorvel {

namespace {

using TTextSink = TMatWriter::TTextSink;

// The JSON text of a string goes out in pieces of about this size, so that
// a name of any length is never held escaped.
constexpr size_t kPieceBytes = 65536;

// The code point of the UTF-8 sequence at text[at], and its length; none
// for bytes that are not a whole, shortest, valid sequence.
bool DecodeUtf8(std::string_view text, size_t at, uint32_t& code, size_t& length) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[at + k]); };
  const uint8_t lead = byte(0);
  size_t n;
  uint32_t value, least;
  if (lead >= 0xC0 && lead < 0xE0) {
    n = 2, value = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    n = 3, value = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    n = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    return false;
  }
  if (at + n > text.size()) return false;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(k) & 0xC0u) != 0x80u) return false;
    value = value << 6 | (byte(k) & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  code = value;
  length = n;
  return true;
}

void AppendUnit(std::string& out, uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xFu];
}

// A name as a JSON string of ASCII characters: UTF-8 taken as such, any
// other byte as the Latin-1 character of its value; what is not printable
// ASCII as \uXXXX (UTF-16 code units).
void PutString(const TTextSink& out, std::string_view text) {
  std::string piece = "\"";
  for (size_t at = 0; at < text.size();) {
    uint32_t code = static_cast<uint8_t>(text[at]);
    size_t length = 1;
    if (code >= 0x80 && !DecodeUtf8(text, at, code, length)) length = 1;
    at += length;
    if (code == '"' || code == '\\') {
      piece += '\\';
      piece += static_cast<char>(code);
    } else if (code >= 0x20 && code < 0x7F) {
      piece += static_cast<char>(code);
    } else if (code < 0x10000) {
      AppendUnit(piece, code);
    } else {
      AppendUnit(piece, 0xD800 + ((code - 0x10000) >> 10));
      AppendUnit(piece, 0xDC00 + ((code - 0x10000) & 0x3FFu));
    }
    if (piece.size() >= kPieceBytes) {
      out(piece);
      piece.clear();
    }
  }
  out(piece + "\"");
}

void PutNumber(const TTextSink& out, int64_t number) { out(std::to_string(number)); }

// The runs of raw_data's columns with no samples missing between them, as
// [first column, columns, sample number of the first column]; a data skip
// of no samples ends none.
void PutStretches(const TStepInput& in, const TTextSink& out) {
  out("[");
  const int64_t columns = (*in.Portions)[in.Part].Samples;
  if (in.Index.Raw().HasData() && columns > 0) {
    int64_t first_column = 1, first_sample = PartFirstSample(in);
    bool first = true;
    const auto put = [&](int64_t last_column) {
      if (last_column < first_column) return;
      out(first ? "[" : ",[");
      first = false;
      PutNumber(out, first_column);
      out(",");
      PutNumber(out, last_column - first_column + 1);
      out(",");
      PutNumber(out, first_sample);
      out("]");
    };
    ForEachPartGap(in, [&](const TPartGap& gap) {
      if (gap.Missing == 0) return;
      put(gap.Column);
      const int64_t after = std::max(gap.Column, first_column - 1);
      first_sample += after - first_column + 1 + gap.Missing;
      first_column = after + 1;
    });
    put(columns);
  }
  out("]");
}

}  // namespace

void ManifestVariable(const TStepInput& in, const TVariableSink& put) {
  if (in.Outputs == nullptr || in.Portions == nullptr) return;
  const TRunOutputs& outputs = *in.Outputs;
  const TRawData& raw = in.Index.Raw();
  // The files a reference names are taken as this one is converted, a name
  // ending in ".gz" as a compressed file.
  const auto base_of_reference = [&outputs](const std::string& reference) {
    return FiffOutputBase(reference, true, outputs.Naming);
  };
  const auto text = [&in, &outputs, &raw, base_of_reference](const TTextSink& out) {
    out("{\"format\":1,\"run\":");
    PutString(out, outputs.Run);
    out(",\"source\":");
    PutString(out, SourceFileName(in));
    out(",\"base\":");
    PutString(out, FiffOutputBase(in.Index.FileName(), in.Source.Compressed(), outputs.Naming));
    out(",\"files\":[");
    for (size_t k = 0; k < outputs.Files.size(); ++k) {
      if (k > 0) out(",");
      PutString(out, outputs.Files[k]);
    }
    out("],\"part\":");
    PutNumber(out, static_cast<int64_t>(in.Part) + 1);
    out(",\"parts\":");
    PutNumber(out, static_cast<int64_t>(outputs.Files.size()));
    out(",\"stretches\":");
    PutStretches(in, out);
    out(",\"next\":");
    PutString(out, raw.NextFile.empty() ? std::string_view() : base_of_reference(raw.NextFile));
    out(",\"previous\":");
    PutString(out, raw.PreviousFile.empty() ? std::string_view() : base_of_reference(raw.PreviousFile));
    out("}");
  };
  int64_t length = 0;
  text([&length](std::string_view piece) { length += static_cast<int64_t>(piece.size()); });
  if (length > std::numeric_limits<int32_t>::max()) {
    throw TFormatError("cannot convert " + in.Index.ShownName() + ": the manifest of its part " +
                       std::to_string(in.Part + 1) + " would have " + std::to_string(length) +
                       " characters, more than one MAT variable can hold");
  }
  put(TextVariable(varname::Manifest, static_cast<int32_t>(length), text));
}

}  // namespace quorvel

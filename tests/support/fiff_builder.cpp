/*
 * Appends FIFF tags to a byte buffer in big-endian order. Each tag is four 32-bit header words
 * (kind, type, size, next) followed by its data. The typed helpers encode their values and pass
 * them to Tag, which takes the size from the data. RawTag lets the size word disagree with the
 * data, and Bytes adds bytes with no header. WriteTo saves the buffer as it stands.
 */
#include "support/fiff_builder.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quorvel::test {

void TFiffBuilder::PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  // The highest byte goes first: 0x01020304 gives 01 02 03 04.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
void TFiffBuilder::PutBE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void TFiffBuilder::PutBEFloat(std::vector<uint8_t>& out, float v) {
  uint32_t bits;
  // memcpy copies the float's bit pattern into an integer without breaking aliasing rules, so the
  // IEEE bits go out big-endian.
  std::memcpy(&bits, &v, 4);
  PutBE32(out, bits);
}
void TFiffBuilder::PutBEDouble(std::vector<uint8_t>& out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  // The high 32 bits go first, so the whole 8-byte value is big-endian.
  PutBE32(out, static_cast<uint32_t>(bits >> 32));
  PutBE32(out, static_cast<uint32_t>(bits));
}

TFiffBuilder::TFiffBuilder(bool withIdentifier, int16_t minor) {
  if (!withIdentifier) return;
  std::vector<uint8_t> id;
  // The identifier data is 20 bytes: two 16-bit version halves (1, then minor), two machine words,
  // a time in seconds and a zero word, tagged as kind 100, type 31.
  PutBE16(id, 1);
  PutBE16(id, static_cast<uint16_t>(minor));
  PutBE32(id, 0x12345678);  // machine identifier
  PutBE32(id, 0x9ABCDEF0);
  PutBE32(id, 1098297600);  // 2004-10-20 18:40:00 UTC
  PutBE32(id, 0);
  Tag(100, 31, id);
}

TFiffBuilder& TFiffBuilder::RawTag(int32_t kind, int32_t type, int32_t size, int32_t next,
                                   const std::vector<uint8_t>& data) {
  PutBE32(FData, static_cast<uint32_t>(kind));
  PutBE32(FData, static_cast<uint32_t>(type));
  PutBE32(FData, static_cast<uint32_t>(size));
  PutBE32(FData, static_cast<uint32_t>(next));
  FData.insert(FData.end(), data.begin(), data.end());
  return *this;
}

TFiffBuilder& TFiffBuilder::Tag(int32_t kind, int32_t type, const std::vector<uint8_t>& data,
                                int32_t next) {
  // The size is the data's byte count, so a three-value Ints tag gets size 12.
  return RawTag(kind, type, static_cast<int32_t>(data.size()), next, data);
}

TFiffBuilder& TFiffBuilder::Bytes(const std::vector<uint8_t>& raw) {
  FData.insert(FData.end(), raw.begin(), raw.end());
  return *this;
}

TFiffBuilder& TFiffBuilder::Int(int32_t kind, int32_t value) { return Ints(kind, {value}); }

TFiffBuilder& TFiffBuilder::Ints(int32_t kind, const std::vector<int32_t>& values) {
  std::vector<uint8_t> d;
  for (int32_t v : values) PutBE32(d, static_cast<uint32_t>(v));
  return Tag(kind, 3, d);
}

TFiffBuilder& TFiffBuilder::Float(int32_t kind, float value) { return Floats(kind, {value}); }

TFiffBuilder& TFiffBuilder::Floats(int32_t kind, const std::vector<float>& values) {
  std::vector<uint8_t> d;
  for (float v : values) PutBEFloat(d, v);
  return Tag(kind, 4, d);
}

TFiffBuilder& TFiffBuilder::Text(int32_t kind, const std::string& text) {
  return Tag(kind, 10, std::vector<uint8_t>(text.begin(), text.end()));
}

TFiffBuilder& TFiffBuilder::ChannelInfo(int32_t scan, int32_t chKind, float range, float cal,
                                        int32_t coil, const std::string& name,
                                        const std::vector<float>& loc, int32_t unit) {
  std::vector<uint8_t> d;
  PutBE32(d, static_cast<uint32_t>(scan));
  // The scan number is written twice, the second time as the logical number.
  PutBE32(d, static_cast<uint32_t>(scan));  // logical number
  PutBE32(d, static_cast<uint32_t>(chKind));
  PutBEFloat(d, range);
  PutBEFloat(d, cal);
  PutBE32(d, static_cast<uint32_t>(coil));
  // Exactly 12 location floats are written, so missing ones become zero and extras are dropped.
  // The record's sizes are 24 bytes of ints and floats, 48 bytes of location, then unit and
  // multiplier from offset 72, then a 16-byte name ending at 96.
  for (size_t i = 0; i < 12; ++i) PutBEFloat(d, i < loc.size() ? loc[i] : 0.0f);
  PutBE32(d, static_cast<uint32_t>(unit));
  PutBE32(d, 0);  // unit multiplier
  // The name is cut to 16 bytes and padded with NULs, so a 16-character name has no terminator.
  std::string n = name.substr(0, 16);
  n.resize(16, '\0');
  d.insert(d.end(), n.begin(), n.end());
  return Tag(203, 30, d);
}

TFiffBuilder& TFiffBuilder::ShortBuffer(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> d;
  for (int16_t v : samples) PutBE16(d, static_cast<uint16_t>(v));
  return Tag(300, 2, d);
}

TFiffBuilder& TFiffBuilder::IntBuffer(const std::vector<int32_t>& samples) {
  std::vector<uint8_t> d;
  for (int32_t v : samples) PutBE32(d, static_cast<uint32_t>(v));
  return Tag(300, 3, d);
}

TFiffBuilder& TFiffBuilder::FloatBuffer(const std::vector<float>& samples) {
  std::vector<uint8_t> d;
  for (float v : samples) PutBEFloat(d, v);
  return Tag(300, 4, d);
}

TFiffBuilder& TFiffBuilder::DoubleBuffer(const std::vector<double>& samples) {
  std::vector<uint8_t> d;
  for (double v : samples) PutBEDouble(d, v);
  return Tag(300, 5, d);
}

void TFiffBuilder::WriteTo(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Only opening the file is checked; the write itself is not.
  if (!out) throw std::runtime_error("cannot write fixture " + path);
  out.write(reinterpret_cast<const char*>(FData.data()), static_cast<std::streamsize>(FData.size()));
}

}  // namespace quorvel::test

#pragma once
// Builds FIFF files tag by tag for tests: big-endian headers and data, so each
// case shows the bytes that matter.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {

class TFiffBuilder {
 public:
  // Starts with a FIFF 1.minor file identifier unless told otherwise.
  explicit TFiffBuilder(bool withIdentifier = true, int16_t minor = 1);

  // A tag with the given header and data bytes (data as is).
  TFiffBuilder& Tag(int32_t kind, int32_t type, const std::vector<uint8_t>& data, int32_t next = 0);
  // A tag whose size word is given separately from the data actually written.
  TFiffBuilder& RawTag(int32_t kind, int32_t type, int32_t size, int32_t next,
                       const std::vector<uint8_t>& data);
  TFiffBuilder& Bytes(const std::vector<uint8_t>& raw);

  TFiffBuilder& Int(int32_t kind, int32_t value);            // type 3
  TFiffBuilder& Ints(int32_t kind, const std::vector<int32_t>& values);
  TFiffBuilder& Float(int32_t kind, float value);            // type 4
  TFiffBuilder& Floats(int32_t kind, const std::vector<float>& values);
  TFiffBuilder& Text(int32_t kind, const std::string& text); // type 10
  TFiffBuilder& NChan(int32_t channels) { return Int(200, channels); }
  // A measurement date (kind 204): seconds since 1970 and 0 microseconds.
  TFiffBuilder& MeasDate(int32_t seconds) { return Ints(204, {seconds, 0}); }
  TFiffBuilder& SFreq(float hz) { return Float(201, hz); }
  // A 96-byte channel information record (kind 203); unit at offset 72.
  TFiffBuilder& ChannelInfo(int32_t scan, int32_t chKind, float range, float cal, int32_t coil,
                            const std::string& name, const std::vector<float>& loc = {}, int32_t unit = 0);
  // A data buffer (kind 300) of big-endian samples, channel fastest.
  TFiffBuilder& ShortBuffer(const std::vector<int16_t>& samples);
  TFiffBuilder& IntBuffer(const std::vector<int32_t>& samples);
  TFiffBuilder& FloatBuffer(const std::vector<float>& samples);
  TFiffBuilder& DoubleBuffer(const std::vector<double>& samples);

  const std::vector<uint8_t>& Data() const { return FData; }
  size_t Size() const { return FData.size(); }
  // Position at which the next tag will start.
  int32_t NextPosition() const { return static_cast<int32_t>(FData.size()); }
  void WriteTo(const std::string& path) const;

  static void PutBE32(std::vector<uint8_t>& out, uint32_t v);
  static void PutBE16(std::vector<uint8_t>& out, uint16_t v);
  static void PutBEFloat(std::vector<uint8_t>& out, float v);
  static void PutBEDouble(std::vector<uint8_t>& out, double v);

 private:
  std::vector<uint8_t> FData;
};

}  // namespace quorvel::test

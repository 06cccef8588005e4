#pragma once
// Names of the FIFF tag kinds, block kinds and data types that the program
// reads. Logic refers to these names, never to bare numbers.
#include <cstdint>

namespace quorvel::kind {

// File structure
inline constexpr int32_t FileId = 100;

// Measurement information
inline constexpr int32_t NChan = 200;
inline constexpr int32_t SFreq = 201;
inline constexpr int32_t ChInfo = 203;
inline constexpr int32_t HpiGoodness = 241;

// Data
inline constexpr int32_t DataBuffer = 300;

}  // namespace quorvel::kind

namespace quorvel::fifftype {

// Data types of a tag's data, as its header's type word gives them.
inline constexpr int32_t Short = 2;
inline constexpr int32_t Int = 3;
inline constexpr int32_t Float = 4;
inline constexpr int32_t Double = 5;
inline constexpr int32_t DauPack16 = 16;
inline constexpr int32_t IdStruct = 31;

}  // namespace quorvel::fifftype

namespace quorvel::chkind {

// Channel kinds inside a channel information record.
inline constexpr int32_t Meg = 1;
inline constexpr int32_t Eeg = 2;
inline constexpr int32_t Stim = 3;

}  // namespace quorvel::chkind

#pragma once
// Input files that may be gzip-compressed (recordings archived as
// "run1.fif.gz", say). A file is taken as compressed by its first bytes,
// whatever its name, and is decompressed into an anonymous file in the
// temporary folder, which is read as the plain file would be: never the
// whole content in memory, and nothing of it left behind when the process
// ends, however it ends.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/content_stream.h"

namespace quorvel {

// What a decompression may produce.
struct TGzipLimits {
  // Decompressed bytes per compressed byte: more is taken for a gzip bomb
  // and refused.
  int64_t MaxRatio = 1000;
  // The most bytes the reader can use: the decompression stops there and
  // says so (TDecompressedOrigin::BeyondLimit).
  int64_t MaxBytes = std::numeric_limits<int64_t>::max();
};

// Whether bytes begin with gzip's magic bytes.
bool IsGzipMagic(const uint8_t* bytes, size_t n);

// Opens path for reading: the file itself, or, when it begins with gzip's
// magic bytes, its decompressed content. Damaged gzip data (a wrong
// checksum, data cut short) decompress as far as they can, with a warning
// naming the file and the byte of the compressed data where they fail. A
// stream that would decompress to more than limits.MaxRatio times its size,
// or to more than the temporary folder (TMPDIR, else /tmp) has room for, is
// refused before anything is decompressed beyond that (TFormatError naming
// both sizes). Throws TIoError when a file cannot be read or written.
std::unique_ptr<TFileStream> OpenInput(const std::string& path, const TGzipLimits& limits = {});

// The temporary folder: TMPDIR when set, else /tmp.
std::string TemporaryFolder();

}  // namespace quorvel

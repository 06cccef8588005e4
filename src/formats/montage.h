#pragma once
// Tmtg: recognises a montage file (".mtg") by its "MTG_" signature; its content
// is not interpreted.
#include <cstdint>
#include <string>

#include "platform/content_stream.h"

namespace quorvel {

class Tmtg : public TMemoryStream {
 public:
  static constexpr int64_t kMaxSize = 100000000;

  // True when path holds ".mtg" (anywhere, case-sensitive), the file is at
  // most kMaxSize bytes and begins with "MTG_". The file is opened read-only.
  // Throws TIoError when it cannot be opened.
  bool LoadMontage(const std::string& path);

  // n bytes from the position, keeping only tab, line feed and 32..127.
  std::string ReadText(size_t n);
  void Rewind() { SetPosition(0); }

  // The accepted montage file; empty until one is accepted.
  const std::string& FileName() const { return FFileName; }
  // Why the last LoadMontage returned false.
  const std::string& Refusal() const { return FRefusal; }

 private:
  bool Refuse(const std::string& reason);

  std::string FFileName;
  std::string FRefusal;
};

}  // namespace quorvel

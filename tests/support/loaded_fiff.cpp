#include "support/loaded_fiff.h"

#include <stdexcept>

namespace quorvel::test {

std::unique_ptr<TFiff> LoadBuilt(const TFiffBuilder& builder, const TTempDir& dir,
                                 const std::string& name) {
  const std::string path = dir.File(name);
  builder.WriteTo(path);
  auto fiff = std::make_unique<TFiff>();
  if (!fiff->LoadFile(path)) throw std::runtime_error("fixture " + path + " is not loaded as FIFF");
  return fiff;
}

}  // namespace quorvel::test

#include "platform/warnings.h"

#include <utility>

namespace quorvel {

std::string WarningText(const TWarning& warning) { return warning.File + ": " + warning.Text; }

void TWarnings::Add(TDamage kind, const std::string& file, int64_t byte, std::string text) {
  FAll.push_back({kind, file, byte, byte, 1, std::move(text)});
}

void TWarnings::Append(const TWarnings& more) { FAll.insert(FAll.end(), more.FAll.begin(), more.FAll.end()); }

std::vector<std::string> TWarnings::Texts() const {
  std::vector<std::string> texts;
  for (const TWarning& warning : FAll) texts.push_back(WarningText(warning));
  return texts;
}

}  // namespace quorvel

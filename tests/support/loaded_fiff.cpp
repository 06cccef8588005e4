/*
 * Writes a builder's bytes to a file in the temporary folder and loads that file into a TFiff. The
 * summary and tag-list helpers build a TRecordingIndex of a loaded file and collect each emitted
 * line in order.
 */
#include "support/loaded_fiff.h"

#include <stdexcept>

#include "fiff/recording_index.h"
#include "report/summary.h"
#include "report/tag_list.h"

namespace quorvel::test {

std::unique_ptr<TFiff> LoadBuilt(const TFiffBuilder& builder, const TTempDir& dir, const std::string& name) {
  const std::string path = dir.File(name);
  builder.WriteTo(path);
  auto fiff = std::make_unique<TFiff>();
  fiff->LoadFile(path);
  return fiff;
}

std::vector<std::string> SummaryLines(TFiff& fiff) {
  std::vector<std::string> lines;
  MakeSummary(fiff, TRecordingIndex(fiff), [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

std::vector<std::string> TagListLines(TFiff& fiff) {
  std::vector<std::string> lines;
  MakeTagList(fiff, TRecordingIndex(fiff), [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

}  // namespace quorvel::test

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace quorvel::test {

namespace {

// With QUORVEL_KEEP_FIXTURES=DIR, the input files a test leaves in its
// folder (FIFF, dipole, mesh, montage and MAT-files of a few MB at most) are
// copied into DIR before the folder goes, named after the test: the output
// comparison (tools/compare_outputs.sh) feeds them to two builds.
void KeepFixtures(const std::string& folder) {
  const char* keep = std::getenv("QUORVEL_KEEP_FIXTURES");
  if (keep == nullptr || *keep == '\0') return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string prefix = test == nullptr ? std::string("global") : std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : prefix) {
    if (c == '/') c = '_';
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file(ec) || e.file_size(ec) > 4 * 1024 * 1024) continue;
    if (ext != ".fif" && ext != ".bdip" && ext != ".mesh" && ext != ".mtg" && ext != ".mat") continue;
    const std::string name = prefix + "." + std::filesystem::relative(e.path(), folder, ec).string();
    std::string flat = name;
    for (char& c : flat) {
      if (c == '/') c = '_';
    }
    std::filesystem::copy_file(e.path(), std::filesystem::path(keep) / flat,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
}

}  // namespace

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot make a test folder");
  FPath = buf.data();
}

TTempDir::~TTempDir() {
  KeepFixtures(FPath);
  std::error_code ec;
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(FPath, ec);
}

std::string ListFolder(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : " ") + n;
  return text;
}

}  // namespace quorvel::test

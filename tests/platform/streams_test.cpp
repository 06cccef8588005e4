#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/content_stream.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "support/expect_throw.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TTempDir;

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251 + 1);
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

// The same reads through each kind of content stream.
enum class TStreamKind { MemoryBytes, MemoryFile, File };

class ContentStreamTest : public ::testing::TestWithParam<TStreamKind> {
 protected:
  std::unique_ptr<TContentStream> Open(const std::vector<uint8_t>& bytes) {
    if (GetParam() == TStreamKind::MemoryBytes) {
      auto m = std::make_unique<TMemoryStream>();
      m->LoadFromBytes(bytes);
      return m;
    }
    WriteFile(FDir.File("content"), bytes);
    if (GetParam() == TStreamKind::File) return std::make_unique<TFileStream>(FDir.File("content"));
    auto m = std::make_unique<TMemoryStream>();
    m->LoadFromFile(FDir.File("content"));
    return m;
  }
  TTempDir FDir;
};

TEST_P(ContentStreamTest, ReadsPastTheEndYieldZeros) {
  auto s = Open({1, 2, 3, 4});
  struct {
    int64_t Position;
    std::vector<uint8_t> Expected;
  } cases[] = {
      {0, {1, 2, 3, 4}},
      {2, {3, 4, 0, 0, 0, 0}},  // runs past the end
      {4, {0, 0}},              // starts at the end
      {100, {0, 0, 0}},         // far beyond
      {-2, {0, 0, 1, 2}},       // before the start
      {-3000000000, {0}},       // far before the start: no more than the count is filled
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> got(c.Expected.size(), 0xEE);
    s->SetPosition(c.Position);
    s->Read(got.data(), got.size());
    EXPECT_EQ(got, c.Expected) << "at " << c.Position;
    EXPECT_EQ(s->Position(), c.Position + static_cast<int64_t>(got.size()));
  }
}

TEST_P(ContentStreamTest, ReadsEveryByteWhereverReadsStartAndEnd) {
  // Larger than the file stream's read cache, with reads that straddle its
  // edges, small sequential ones, and large ones that go to the descriptor.
  const std::vector<uint8_t> bytes = Pattern(3 * (1 << 20) + 123);
  auto s = Open(bytes);
  ASSERT_EQ(s->Size(), static_cast<int64_t>(bytes.size()));
  const std::pair<int64_t, size_t> reads[] = {
      {0, 16},         {16, 4},          {65533, 8},       {65541, 10},      {131071, 2},
      {70000, 30000},  {100, 40000},     {(1 << 20) - 3, 8}, {(1 << 20) + 5, 600000},
      {5, 1 << 20},    {2000000, 2},     {1999999, 700000},  {int64_t(bytes.size()) - 10, 10},
      {3, 3000000},    {(1 << 20) - 1, 1}};
  for (const auto& [pos, n] : reads) {
    std::vector<uint8_t> got(n);
    s->SetPosition(pos);
    s->Read(got.data(), n);
    ASSERT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + pos)) << "read of " << n << " at " << pos;
  }
  // A large read that runs past the end.
  std::vector<uint8_t> tail(100000, 0xEE);
  s->SetPosition(static_cast<int64_t>(bytes.size()) - 70000);
  s->Read(tail.data(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 70000, bytes.end() - 70000));
  EXPECT_TRUE(std::all_of(tail.begin() + 70000, tail.end(), [](uint8_t b) { return b == 0; }));
  s->SetPosition(10);
  EXPECT_EQ(s->ReadByte(), bytes[10]);
  EXPECT_EQ(s->ReadByte(), bytes[11]);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ContentStreamTest,
                         ::testing::Values(TStreamKind::MemoryBytes, TStreamKind::MemoryFile, TStreamKind::File),
                         [](const auto& info) {
                           switch (info.param) {
                             case TStreamKind::MemoryBytes: return "MemoryStreamOfBytes";
                             case TStreamKind::MemoryFile: return "MemoryStreamOfFile";
                             default: return "FileStream";
                           }
                         });

// A file cut while it is read (a copy still running, a recording replaced)
// must not read as zeros where it held bytes when it was opened.
class FileBackedStreamTest : public ContentStreamTest {};

TEST_P(FileBackedStreamTest, AFileCutWhileItIsReadThrowsInsteadOfReadingZeros) {
  const std::vector<uint8_t> bytes = Pattern(300000);
  auto s = Open(bytes);
  std::filesystem::resize_file(FDir.File("content"), 100000);
  const std::string changed = ": the file changed while it was read";
  struct {
    int64_t Position;
    size_t Count;
    int64_t Byte;  // where the read finds the file ending, named in the error
  } cut[] = {
      {150000, 16, 150000},     // a small read through the read cache
      {99990, 16, 100000},      // a small one across the cut
      {90000, 40000, 100000},   // a large one across the cut
      {200000, 100000, 200000}, // a large one up to the size the file had
      {299999, 4, 299999},      // the last byte it had, and on past it
  };
  for (const auto& c : cut) {
    std::vector<uint8_t> got(c.Count);
    s->SetPosition(c.Position);
    EXPECT_THROW_MSG(s->Read(got.data(), c.Count), TIoError,
                     "cannot read " + FDir.File("content") + " at byte " + std::to_string(c.Byte) + changed);
  }
  // What the file still holds reads as before, and beyond the size it had
  // when opened reads as zeros, as for any file.
  std::vector<uint8_t> head(50000);
  s->SetPosition(1000);
  s->Read(head.data(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin() + 1000));
  std::vector<uint8_t> beyond(8, 0xEE);
  s->SetPosition(300000);
  s->Read(beyond.data(), beyond.size());
  EXPECT_EQ(beyond, std::vector<uint8_t>(8, 0));
}

INSTANTIATE_TEST_SUITE_P(FileKinds, FileBackedStreamTest,
                         ::testing::Values(TStreamKind::MemoryFile, TStreamKind::File), [](const auto& info) {
                           return info.param == TStreamKind::File ? "FileStream" : "MemoryStreamOfFile";
                         });

TEST(MemoryStream, LoadsAWholeFileAndAnEmptyOne) {
  TTempDir dir;
  const std::vector<uint8_t> bytes = Pattern(5000);
  WriteFile(dir.File("f"), bytes);
  WriteFile(dir.File("empty"), {});
  TMemoryStream m;
  m.LoadFromFile(dir.File("f"));
  ASSERT_EQ(m.Size(), 5000);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), m.Data()));
  m.LoadFromFile(dir.File("empty"));
  EXPECT_EQ(m.Size(), 0);
  uint8_t b = 0xEE;
  m.Read(&b, 1);
  EXPECT_EQ(b, 0);
  EXPECT_THROW(m.LoadFromFile(dir.File("missing")), TIoError);
  EXPECT_THROW(m.LoadFromFile(dir.Path()), TIoError);
}

TEST(MemoryStream, DataOfAFileCutAfterLoadingThrows) {
  TTempDir dir;
  WriteFile(dir.File("f"), Pattern(5000));
  TMemoryStream m;
  m.LoadFromFile(dir.File("f"));
  std::filesystem::resize_file(dir.File("f"), 10);
  EXPECT_THROW_MSG(m.Data(), TIoError, "cannot read " + dir.File("f") + " at byte 10: the file changed");
}

TEST(MemoryStream, ReloadingReadsTheNewFileNotTheOldOnesCache) {
  TTempDir dir;
  WriteFile(dir.File("a"), {1, 2, 3, 4});
  WriteFile(dir.File("b"), {5, 6, 7, 8});
  TMemoryStream m;
  uint8_t got[2] = {};
  for (const auto& [file, first] : {std::pair{"a", 1}, std::pair{"b", 5}}) {
    m.LoadFromFile(dir.File(file));
    m.SetPosition(0);
    m.Read(got, 2);
    EXPECT_EQ(got[0], first) << file;
  }
}

TEST(FileHandle, RefusesWhatIsNotARegularFileWithoutWaiting) {
  TTempDir dir;
  const std::string pipe = dir.File("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_THROW_MSG(TFileHandle{pipe}, TIoError, "cannot open " + pipe + ": not a regular file");
  EXPECT_THROW_MSG(TFileHandle{dir.Path()}, TIoError, "cannot open " + dir.Path() + ": ");
  EXPECT_THROW_MSG(TFileHandle{dir.File("missing")}, TIoError, "cannot open " + dir.File("missing") + ": ");
}

TEST(FileHandle, OpenFailuresGiveTheSystemsReason) {
  TTempDir dir;
  WriteFile(dir.File("file"), {1});
  std::filesystem::create_symlink("loop", dir.File("loop"));
  std::filesystem::create_symlink("loop", dir.File("into-loop"));
  const std::pair<std::string, int> cases[] = {
      {dir.File("missing"), ENOENT},
      {dir.File("loop"), ELOOP},
      {dir.File("into-loop"), ELOOP},
      {dir.File("file/below"), ENOTDIR},
      {dir.Path(), EISDIR},
  };
  for (const auto& [path, err] : cases) {
    EXPECT_THROW_MSG(TFileHandle{path}, TIoError, "cannot open " + path + ": " + OsReason(err));
  }
}

TEST(FileHandle, ReadsShortOnlyWhereTheFileEnds) {
  TTempDir dir;
  WriteFile(dir.File("f"), {1, 2, 3, 4, 5});
  const TFileHandle file(dir.File("f"));
  EXPECT_EQ(file.Size(), 5);
  uint8_t b[8] = {};
  EXPECT_EQ(file.ReadAt(3, b, 8), 2u);
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(file.ReadAt(5, b, 8), 0u);
  EXPECT_EQ(file.ReadAt(-1, b, 8), 0u);
  EXPECT_THROW_MSG(file.ReadExactly(2, b, 4), TIoError,
                   "cannot read " + dir.File("f") + ": the file ends before byte 6");
  // Cut under the handle: the bytes it had are gone, not zeros.
  std::filesystem::resize_file(dir.File("f"), 2);
  EXPECT_EQ(file.ReadAt(0, b, 2), 2u);
  EXPECT_THROW_MSG(file.ReadAt(1, b, 8), TIoError, "cannot read " + dir.File("f") + " at byte 2: the file changed");
  EXPECT_EQ(file.ReadAt(5, b, 8), 0u);  // past the size it had: read as before
}

}  // namespace
}  // namespace quorvel

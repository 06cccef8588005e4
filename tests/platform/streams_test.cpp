#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/output_file.h"
#include "platform/content_stream.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "support/expect_throw.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::ListFolder;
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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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

TEST(OutputFile, AppearsUnderItsNameOnlyWhenCommitted) {
  TTempDir dir;
  const std::string target = dir.File("out.mat");
  WriteFile(target, {'o', 'l', 'd'});
  TOutputFile out;
  out.Create(target);
  out.Write("new ", 4);
  out.Write("content", 7);
  EXPECT_EQ(ReadFile(target), "old") << "the target changed before Commit";
  EXPECT_NE(ListFolder(dir.Path()), "out.mat");  // the temporary beside it
  out.Commit();
  EXPECT_EQ(ReadFile(target), "new content");
  EXPECT_EQ(ListFolder(dir.Path()), "out.mat");
  // An ordinary new file's permissions, not the temporary's private ones.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(OutputFile, AbortAndDestructionLeaveNothing) {
  TTempDir dir;
  {
    TOutputFile out;
    out.Create(dir.File("a.mat"));
    out.Write("x", 1);
    EXPECT_NE(ListFolder(dir.Path()), "");  // the temporary exists meanwhile
    out.Abort();
    EXPECT_EQ(ListFolder(dir.Path()), "");
    out.Create(dir.File("b.mat"));
    out.Write("y", 1);
  }
  EXPECT_EQ(ListFolder(dir.Path()), "");
}

TEST(OutputFile, ErrorsNameTheTargetPath) {
  TTempDir dir;
  const std::string target = dir.File("no-folder/out.mat");
  TOutputFile out;
  EXPECT_THROW_MSG(out.Create(target), TIoError, "cannot create " + target + ": ");
  EXPECT_THROW_MSG(out.Write("x", 1), TIoError, target);
}

TEST(OutputScope, DropsTheFileUnlessCommitted) {
  TTempDir dir;
  TOutputFile out;
  {
    TOutputScope scope(out, dir.File("dropped"));
    out.Write("x", 1);
  }
  {
    TOutputScope scope(out, dir.File("kept"));
    out.Write("y", 1);
    scope.Commit();
  }
  EXPECT_EQ(ListFolder(dir.Path()), "kept");
}

TEST(FileHandle, RefusesWhatIsNotARegularFileWithoutWaiting) {
  TTempDir dir;
  const std::string pipe = dir.File("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_THROW_MSG(TFileHandle{pipe}, TIoError, "cannot open " + pipe + ": not a regular file");
  EXPECT_THROW_MSG(TFileHandle{dir.Path()}, TIoError, "cannot open " + dir.Path() + ": ");
  EXPECT_THROW_MSG(TFileHandle{dir.File("missing")}, TIoError, "cannot open " + dir.File("missing") + ": ");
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
  EXPECT_THROW_MSG(file.ReadExactly(2, b, 4), TIoError, "cannot read " + dir.File("f") + ": ");
}

}  // namespace
}  // namespace quorvel

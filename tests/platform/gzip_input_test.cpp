// Inputs read through their gzip compression: joined streams, bytes after
// the stream, the limits a decompression keeps, and the temporary folder.
#include "platform/gzip_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/format.h"
#include "support/expect_throw.h"
#include "support/gzip_file.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TTempDir;

// Binary mode writes the bytes unchanged, including control bytes and zeros.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The whole content of a stream.
std::string Content(TFileStream& stream) {
  // The buffer is sized from Size() and the position reset to zero first, so the result does not
  // depend on where earlier reads left it.
  std::string bytes(static_cast<size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  stream.Read(bytes.data(), bytes.size());
  return bytes;
}

// TMPDIR set for one test, as it was afterwards.
class TTemporaryFolder {
 public:
  // Keeps any earlier TMPDIR before overriding it, so the destructor can restore it.
  explicit TTemporaryFolder(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) FOld = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  // An empty FOld stands for no earlier TMPDIR, so the variable is removed; a TMPDIR that was set
  // to empty text is removed as well.
  ~TTemporaryFolder() {
    if (FOld.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", FOld.c_str(), 1);
    }
  }

 private:
  std::string FOld;
};

// Content that does not begin with the gzip magic bytes is passed through unchanged and not
// reported as decompressed.
TEST(GzipInputTest, AFileWithoutTheMagicBytesIsReadAsItIs) {
  TTempDir dir;
  WriteText(dir.File("plain.fif"), std::string("\x1f\x8a plain", 8));
  const auto stream = OpenInput(dir.File("plain.fif"));
  EXPECT_FALSE(stream->Decompressed());
  EXPECT_EQ(Content(*stream), std::string("\x1f\x8a plain", 8));
}

// Two gzip members written back to back decompress as one content; the 8 bytes of text after them
// are not gzip data and yield one warning.
TEST(GzipInputTest, JoinedStreamsAreOneContentAndOtherBytesAfterThemAreSaid) {
  TTempDir dir;
  WriteText(dir.File("a"), "first part, ");
  WriteText(dir.File("b"), "second part");
  test::GzipFile(dir.File("a"), dir.File("a.gz"));
  test::GzipFile(dir.File("b"), dir.File("b.gz"));
  const std::string joined = ReadText(dir.File("a.gz")) + ReadText(dir.File("b.gz"));
  WriteText(dir.File("joined.gz"), joined + "trailing");

  const auto stream = OpenInput(dir.File("joined.gz"));
  EXPECT_TRUE(stream->Decompressed());
  EXPECT_EQ(stream->Path(), dir.File("joined.gz"));
  EXPECT_EQ(Content(*stream), "first part, second part");
  // CompressedBytes covers the whole file, trailing bytes included: the joined members plus the 8
  // bytes of "trailing".
  EXPECT_EQ(stream->Origin().CompressedBytes, static_cast<int64_t>(joined.size()) + 8);
  EXPECT_EQ(stream->Origin().Warnings.Texts(),
            std::vector<std::string>{dir.File("joined.gz") + ": the 8 bytes after the end of the gzip data at byte " +
                                     std::to_string(joined.size()) + " are not gzip data: they are not read"});
}

TEST(GzipInputTest, LimitsStopTheDecompression) {
  TTempDir dir;
  // 100000 zero bytes compress at level 9 to a small fraction of their size, so a low ratio limit
  // is easily crossed.
  WriteText(dir.File("zeros"), std::string(100000, '\0'));
  test::GzipFile(dir.File("zeros"), dir.File("zeros.gz"), 9);
  const auto compressed = static_cast<int64_t>(std::filesystem::file_size(dir.File("zeros.gz")));
  {
    SCOPED_TRACE("the most its reader can use: what follows is not decompressed, and that is said");
    // MaxBytes caps the decompressed size at 4096 bytes and BeyondLimit records that more data
    // remained; a MaxRatio of 1000 does not stop it first.
    const auto stream = OpenInput(dir.File("zeros.gz"), {.MaxRatio = 1000, .MaxBytes = 4096});
    EXPECT_EQ(stream->Size(), 4096);
    EXPECT_TRUE(stream->Origin().BeyondLimit);
  }
  {
    SCOPED_TRACE("more than so many times its size: refused");
    // With a MaxRatio of 10, the output outgrows ten times the compressed size and opening throws;
    // the message gives that bound as 10 × compressed bytes, grouped by FormatFloat.
    EXPECT_THROW_MSG(OpenInput(dir.File("zeros.gz"), {.MaxRatio = 10}), TFormatError,
                     "cannot read " + dir.File("zeros.gz") + ": its " + std::to_string(compressed) +
                         " bytes of gzip data decompress to more than " +
                         FormatFloat("#,##0", 10.0 * static_cast<double>(compressed)) +
                         " bytes, 10 times as many: taken for a gzip bomb, it is not read");
  }
}

TEST(GzipInputTest, TheTemporaryFolderKeepsNothingAndMustExist) {
  TTempDir dir, scratch;
  WriteText(dir.File("text"), "some text");
  test::GzipFile(dir.File("text"), dir.File("text.gz"));
  {
    const TTemporaryFolder folder(scratch.Path());
    const auto stream = OpenInput(dir.File("text.gz"));
    EXPECT_EQ(Content(*stream), "some text");
    // The decompressed data leave no named entry in TMPDIR while the stream is open.
    EXPECT_EQ(test::ListFolder(scratch.Path()), "") << "the decompressed data have no name";
  }
  // A TMPDIR naming a folder that does not exist makes opening fail with a TIoError naming the
  // folder and the system's reason.
  const TTemporaryFolder missing(scratch.File("missing"));
  EXPECT_THROW_MSG(OpenInput(dir.File("text.gz")), TIoError,
                   "cannot decompress " + dir.File("text.gz") + ": cannot create a file in the temporary folder " +
                       scratch.File("missing") + ": No such file or directory");
}

}  // namespace
}  // namespace quorvel

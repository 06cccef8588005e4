/*
 * Checks what TMontageFile accepts and how it reads. The path must contain ".mtg" in lower case,
 * the file must begin with the bytes MTG_, and its size may not pass kMaxSize. Otherwise
 * construction throws TRefusedError with a 'not a montage file' reason, and a missing file throws
 * TIoError. ReadText returns a span of the file keeping only tab, line feed and bytes 0x20 to
 * 0x7F. Each test first writes its file into a fresh temporary folder.
 */
#include "formats/montage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/output_file.h"
#include "platform/error.h"
#include "support/expect_throw.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TTempDir;

void WriteText(const std::string& path, const std::string& text) {
  WriteWholeFile(path, text.data(), text.size());
}

struct TSignatureCase {
  const char* Name;
  const char* Folder;  // relative folder, "" for the temp folder itself
  const char* File;
  std::string Content;
  const char* Refusal;  // nullptr when accepted
};

const char* const kNoSignature = "it does not begin with \"MTG_\"";
const char* const kNoMtg = "its name has no \".mtg\"";

class MontageSignature : public ::testing::TestWithParam<TSignatureCase> {};

TEST_P(MontageSignature, AcceptsOnlyMtgPathsThatBeginWithTheSignature) {
  const TSignatureCase& c = GetParam();
  TTempDir dir;
  std::string folder = dir.Path();
  // A non-empty Folder puts the file below the temporary folder, so that a ".mtg" in a folder name
  // can be tried.
  if (*c.Folder != '\0') {
    folder += std::string("/") + c.Folder;
    std::filesystem::create_directories(folder);
  }
  const std::string path = folder + "/" + c.File;
  WriteText(path, c.Content);

  if (c.Refusal == nullptr) {
    EXPECT_EQ(TMontageFile(path).FileName(), path);
  } else {
    EXPECT_THROW_MSG(TMontageFile{path}, TRefusedError, std::string("not a montage file: ") + c.Refusal);
  }
}

// The signature is compared on the raw bytes: a leading carriage return, which ReadText drops,
// still hides it. Case matters both in the signature and in ".mtg".
INSTANTIATE_TEST_SUITE_P(
    Cases, MontageSignature,
    ::testing::Values(
        TSignatureCase{"Signature", "", "eeg.mtg", "MTG_ rest of file", nullptr},
        TSignatureCase{"SignatureOnly", "", "eeg.mtg", "MTG_", nullptr},
        TSignatureCase{"MtgInFolderName", "set.mtg", "montage.txt", "MTG_", nullptr},
        TSignatureCase{"LowerCaseSignature", "", "eeg.mtg", "mtg_", kNoSignature},
        TSignatureCase{"Empty", "", "eeg.mtg", "", kNoSignature},
        TSignatureCase{"DroppedByteBeforeSignature", "", "eeg.mtg", "\rMTG_", kNoSignature},
        TSignatureCase{"TabKeptSoNoSignature", "", "eeg.mtg", "MTG\t_", kNoSignature},
        TSignatureCase{"UpperCaseExtension", "", "eeg.MTG", "MTG_", kNoMtg},
        TSignatureCase{"NoMtgInPath", "", "eeg.txt", "MTG_", kNoMtg}),
    [](const auto& info) { return std::string(info.param.Name); });

// A sparse file of the given size that begins with the signature.
void WriteSparse(const std::string& path, int64_t size) {
  // resize_file pads the four-byte file with zeros up to size, so a 100,000,001-byte file is made
  // from a four-byte write.
  WriteText(path, "MTG_");
  std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
}

TEST(MontageSize, AcceptsUpToOneHundredMillionBytes) {
  TTempDir dir;
  const std::string atLimit = dir.File("limit.mtg");
  const std::string over = dir.File("over.mtg");
  // A file of exactly kMaxSize bytes is accepted and one byte more is refused, with both counts in
  // the message.
  WriteSparse(atLimit, TMontageFile::kMaxSize);
  WriteSparse(over, TMontageFile::kMaxSize + 1);
  EXPECT_EQ(TMontageFile(atLimit).FileName(), atLimit);
  EXPECT_THROW_MSG(TMontageFile{over}, TRefusedError,
                   "not a montage file: it has 100000001 bytes, more than 100000000");
}

TEST(MontageRead, ReadTextKeepsTabLineFeedAndPrintableBytes) {
  TTempDir dir;
  const std::string path = dir.File("m.mtg");
  WriteText(path, std::string("MTG_\t\n\r\x01\x7f\x80\xff x", 13));
  const TMontageFile montage(path);
  // Of the 13 bytes, the carriage return, 0x01, 0x80 and 0xFF are dropped, while 0x7F and the
  // blank are kept.
  EXPECT_EQ(montage.ReadText(0, 13), std::string("MTG_\t\n\x7f x"));
  EXPECT_EQ(montage.ReadText(0, 4), "MTG_");
  // Past the end there is nothing to keep.
  EXPECT_EQ(montage.ReadText(4, 20), std::string("\t\n\x7f x"));
  // An offset at the end of the file gives an empty string.
  EXPECT_EQ(montage.ReadText(13, 5), "");
}

TEST(MontageRead, OpensAReadOnlyFile) {
  TTempDir dir;
  const std::string path = dir.File("locked.mtg");
  WriteText(path, "MTG_");
  // With every write bit cleared, building the reader still succeeds, so opening needs only read
  // access.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(TMontageFile(path).FileName(), path);
}

TEST(MontageRead, MissingFileRaisesTheIoError) {
  TTempDir dir;
  // A missing file fails as an I/O error, not as a refusal.
  EXPECT_THROW(TMontageFile{dir.File("gone.mtg")}, TIoError);
}

}  // namespace
}  // namespace quorvel

#include "formats/montage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/output_file.h"
#include "platform/error.h"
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
  bool Accepted;
};

class MontageSignature : public ::testing::TestWithParam<TSignatureCase> {};

TEST_P(MontageSignature, AcceptsOnlyMtgPathsThatBeginWithTheSignature) {
  const TSignatureCase& c = GetParam();
  TTempDir dir;
  std::string folder = dir.Path();
  if (*c.Folder != '\0') {
    folder += std::string("/") + c.Folder;
    std::filesystem::create_directories(folder);
  }
  const std::string path = folder + "/" + c.File;
  WriteText(path, c.Content);

  Tmtg montage;
  EXPECT_EQ(montage.LoadMontage(path), c.Accepted);
  EXPECT_EQ(montage.FileName(), c.Accepted ? path : "");
  if (c.Accepted) {
    EXPECT_EQ(montage.Position(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MontageSignature,
    ::testing::Values(
        TSignatureCase{"Signature", "", "eeg.mtg", "MTG_ rest of file", true},
        TSignatureCase{"SignatureOnly", "", "eeg.mtg", "MTG_", true},
        TSignatureCase{"MtgInFolderName", "set.mtg", "montage.txt", "MTG_", true},
        TSignatureCase{"LowerCaseSignature", "", "eeg.mtg", "mtg_", false},
        TSignatureCase{"Empty", "", "eeg.mtg", "", false},
        TSignatureCase{"DroppedByteBeforeSignature", "", "eeg.mtg", "\rMTG_", false},
        TSignatureCase{"TabKeptSoNoSignature", "", "eeg.mtg", "MTG\t_", false},
        TSignatureCase{"UpperCaseExtension", "", "eeg.MTG", "MTG_", false},
        TSignatureCase{"NoMtgInPath", "", "eeg.txt", "MTG_", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A sparse file of the given size that begins with the signature.
void WriteSparse(const std::string& path, int64_t size) {
  WriteText(path, "MTG_");
  std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
}

TEST(MontageSize, AcceptsUpToOneHundredMillionBytes) {
  TTempDir dir;
  const std::string atLimit = dir.File("limit.mtg");
  const std::string over = dir.File("over.mtg");
  WriteSparse(atLimit, Tmtg::kMaxSize);
  WriteSparse(over, Tmtg::kMaxSize + 1);
  Tmtg accepted, refused;
  EXPECT_TRUE(accepted.LoadMontage(atLimit));
  EXPECT_FALSE(refused.LoadMontage(over));
  EXPECT_EQ(refused.Size(), 0);  // refused before loading
}

TEST(MontageRead, ReadTextKeepsTabLineFeedAndPrintableBytes) {
  TTempDir dir;
  const std::string path = dir.File("m.mtg");
  WriteText(path, std::string("MTG_\t\n\r\x01\x7f\x80\xff x", 13));
  Tmtg montage;
  ASSERT_TRUE(montage.LoadMontage(path));
  EXPECT_EQ(montage.ReadText(13), std::string("MTG_\t\n\x7f x"));
  montage.Rewind();
  EXPECT_EQ(montage.ReadText(4), "MTG_");
  // Past the end there is nothing to keep.
  EXPECT_EQ(montage.ReadText(20), std::string("\t\n\x7f x"));
}

TEST(MontageRead, OpensAReadOnlyFile) {
  TTempDir dir;
  const std::string path = dir.File("locked.mtg");
  WriteText(path, "MTG_");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  Tmtg montage;
  EXPECT_TRUE(montage.LoadMontage(path));
}

TEST(MontageRead, MissingFileRaisesTheIoError) {
  TTempDir dir;
  Tmtg montage;
  EXPECT_THROW(montage.LoadMontage(dir.File("gone.mtg")), TIoError);
}

}  // namespace
}  // namespace quorvel

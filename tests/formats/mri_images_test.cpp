// BMP files and the MRI slices saved as them. The files are decoded here by
// hand from the BMP layout (the window tests read them with Qt as well).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fiff/recording_index.h"
#include "fiff/tag_kinds.h"
#include "formats/bmp.h"
#include "formats/mri_images.h"
#include "platform/error.h"
#include "support/expect_throw.h"
#include "support/failing_output.h"
#include "support/loaded_fiff.h"

namespace quorvel {
namespace {

using namespace test;
using TBytes = std::vector<uint8_t>;

// Reads the whole file in binary mode. If the file cannot be opened, the vector comes back empty,
// and the first `b.at(0)` in DecodeGreyBmp then throws std::out_of_range, which fails the test.
TBytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

// Builds a 32-bit value from four bytes stored lowest first. For example, the bytes 78, 0, 0, 0
// give 78. `at()` checks bounds, so a file cut short throws instead of reading past its end.
uint32_t Le32(const TBytes& b, size_t at) {
  return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 | uint32_t{b.at(at + 3)} << 24;
}
// Builds a 16-bit value from two bytes, lowest first. The bytes promote to int before the shift,
// and the sum is narrowed back.
uint16_t Le16(const TBytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8); }

// A 24-bit BMP decoded from its headers: the grey levels top row first, after
// checking that every pixel is grey and every padding byte zero.
struct TGreyImage {
  // Width and Height are taken as stored in the info header. Rows holds Height vectors of Width
  // bytes each, and index 0 is the top row of the picture.
  int32_t Width = 0, Height = 0;
  std::vector<std::vector<uint8_t>> Rows;
};

// Checks each header field of a 24-bit uncompressed BMP with a 54-byte header: the 14-byte file
// header plus the 40-byte info header. The checks use EXPECT, so a wrong field is reported and
// decoding still goes on to the pixels.
TGreyImage DecodeGreyBmp(const std::string& path) {
  const TBytes b = ReadAll(path);
  TGreyImage image;
  EXPECT_EQ(b.at(0), 'B');
  EXPECT_EQ(b.at(1), 'M');
  // The size field at offset 2 must equal the real file length.
  EXPECT_EQ(Le32(b, 2), b.size());
  EXPECT_EQ(Le32(b, 10), 54u);
  EXPECT_EQ(Le32(b, 14), 40u);
  image.Width = static_cast<int32_t>(Le32(b, 18));
  image.Height = static_cast<int32_t>(Le32(b, 22));
  // One plane, 24 bits per pixel, and compression 0 at offset 30.
  EXPECT_EQ(Le16(b, 26), 1);
  EXPECT_EQ(Le16(b, 28), 24);
  EXPECT_EQ(Le32(b, 30), 0u);
  // Each row is padded to a multiple of 4 bytes. A width of 3 needs 9 bytes, so the stride is (9 +
  // 3) / 4 * 4 = 12. A width of 40001 needs 120003 bytes, so the stride is 120004.
  const size_t stride = (static_cast<size_t>(image.Width) * 3 + 3) / 4 * 4;
  EXPECT_EQ(Le32(b, 34), stride * static_cast<size_t>(image.Height));
  // The file must hold exactly the headers and the padded rows, with no bytes after them.
  EXPECT_EQ(b.size(), 54 + stride * static_cast<size_t>(image.Height));
  image.Rows.resize(static_cast<size_t>(image.Height));
  for (int32_t r = 0; r < image.Height; ++r) {
    // Rows are stored from the bottom up.
    const size_t row = 54 + stride * static_cast<size_t>(image.Height - 1 - r);
    for (int32_t c = 0; c < image.Width; ++c) {
      const size_t at = row + 3 * static_cast<size_t>(c);
      // BMP pixels are stored blue, green, red. A grey pixel has all three equal, so only the
      // first byte is kept.
      EXPECT_TRUE(b.at(at) == b.at(at + 1) && b.at(at) == b.at(at + 2)) << "pixel " << r << "," << c;
      image.Rows[static_cast<size_t>(r)].push_back(b.at(at));
    }
    // Checks that the padding bytes from 3 × Width up to the stride are zero. A width of 3 has
    // three of them per row.
    for (size_t p = 3 * static_cast<size_t>(image.Width); p < stride; ++p) EXPECT_EQ(b.at(row + p), 0);
  }
  return image;
}

// The callback fills n bytes for columns first to first + n - 1 of the given row, with row 0 at
// the top. Here it writes 10 × row + column + 1, so the top row is 1, 2, 3 and the bottom row is
// 11, 12, 13. Each row takes 12 bytes, so the file is 54 + 2 × 12 = 78 bytes and its image size
// field is 24.
TEST(BmpTest, HeaderAndBottomUpPaddedRowsByteForByte) {
  TTempDir dir;
  TOutputFile sink;
  const std::string path = dir.File("a.bmp");
  WriteGreyBmp(sink, path, 3, 2, [](int32_t row, int64_t first, size_t n, uint8_t* dst) {
    for (size_t k = 0; k < n; ++k) dst[k] = static_cast<uint8_t>(10 * row + first + static_cast<int64_t>(k) + 1);
  });
  const TBytes expected = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                  // file header
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,    // info header
      24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      11, 11, 11, 12, 12, 12, 13, 13, 13, 0, 0, 0,                      // bottom row first
      1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0,
  };
  EXPECT_EQ(ReadAll(path), expected);
}

// A row of 40001 pixels is checked to be requested in more than one call, and the pieces must
// still join into the right row.
TEST(BmpTest, WideRowsAreAskedForInPieces) {
  TTempDir dir;
  TOutputFile sink;
  const std::string path = dir.File("wide.bmp");
  const int32_t width = 40001;
  size_t largest = 0;
  WriteGreyBmp(sink, path, width, 2, [&](int32_t row, int64_t first, size_t n, uint8_t* dst) {
    largest = std::max(largest, n);
    for (size_t k = 0; k < n; ++k) dst[k] = static_cast<uint8_t>((first + static_cast<int64_t>(k) + row) % 251);
  });
  // If any single call had been asked for a whole row, `largest` would reach the width.
  EXPECT_LT(largest, static_cast<size_t>(width));
  const TGreyImage image = DecodeGreyBmp(path);
  ASSERT_EQ(image.Width, width);
  for (int32_t r = 0; r < 2; ++r) {
    // Every 997th column is sampled. The value with first + k = c is (c + r) % 251, which the
    // callback wrote and which always fits a byte.
    for (int32_t c = 0; c < width; c += 997) EXPECT_EQ(image.Rows[size_t(r)][size_t(c)], (c + r) % 251) << r << "," << c;
  }
}

// BmpFileBytes gives no value for a zero width or a negative height, and for sizes whose file
// length does not fit the 32-bit size field.
TEST(BmpTest, SizesOutsideTheFormatAreRefusedBeforeAnythingIsWritten) {
  EXPECT_FALSE(BmpFileBytes(0, 5));
  EXPECT_FALSE(BmpFileBytes(5, -1));
  // One pixel per row takes 4 bytes: 54 + 4 × 1,073,741,810 is the largest size that fits.
  EXPECT_EQ(BmpFileBytes(1, 1073741810), 4294967294u);
  // One more row adds 4 bytes, giving 4294967298, which is past the largest 32-bit value.
  EXPECT_FALSE(BmpFileBytes(1, 1073741811));
  EXPECT_FALSE(BmpFileBytes(0x7FFFFFFF, 0x7FFFFFFF));

  TTempDir dir;
  TOutputFile sink;
  // The callback fails the test if it is ever called. So the refusal, a TFormatError naming the
  // path and the size, must come before any pixel is requested.
  EXPECT_THROW_MSG(WriteGreyBmp(sink, dir.File("x.bmp"), 70000, 70000, [](int32_t, int64_t, size_t, uint8_t*) {
    FAIL() << "no pixel is asked for";
  }), TFormatError, dir.File("x.bmp") + ": an image of 70000 x 70000 pixels cannot be stored");
  // An empty listing shows that no file, not even an empty one, was created.
  EXPECT_EQ(ListFolder(dir.Path()), "");
}

// The images of a loaded file, saved in its folder.
std::vector<std::string> SaveImagesBeside(TFiff& fiff, const TTempDir& dir, TOutputSink& sink) {
  // The index is built from the loaded file before the save. The folder gets a trailing slash, so
  // each image path is the folder followed by its own name.
  const TRecordingIndex index(fiff);
  return SaveMriImages(fiff, index, dir.Path() + "/", sink);
}

// Narrows each int to a byte, so that tests can write pixel lists as plain numbers. A value above
// 255 would wrap.
std::vector<uint8_t> Pixels(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

// The size tags hold until replaced. Width 4 with height 2 gives the second slice; the later width
// 3 keeps height 2, so the third slice is 3 × 2. Images are numbered from 001 in tag order.
TEST(MriImagesTest, EverySliceTakesTheLatestSizeAndIsSavedInTheFilesFolder) {
  TTempDir dir;
  TFiffBuilder b;
  b.Tag(kind::MriPixelData, 1, Pixels({200}))  // before any size: 1 x 1
      .Int(kind::MriWidth, 4)
      .Int(kind::MriHeight, 2)
      .Tag(kind::MriPixelData, 1, Pixels({1, 2, 3, 4, 5, 6, 7, 8}))
      .Int(kind::MriWidth, 3)
      .Tag(kind::MriPixelData, 1, Pixels({9, 10, 11, 12, 13, 14}));
  auto fiff = LoadBuilt(b, dir, "t1.fif");
  TOutputFile sink;
  const std::vector<std::string> images = SaveImagesBeside(*fiff, dir, sink);
  EXPECT_EQ(images, (std::vector<std::string>{dir.File("image001.bmp"), dir.File("image002.bmp"),
                                              dir.File("image003.bmp")}));
  const TGreyImage first = DecodeGreyBmp(images[0]);
  EXPECT_EQ(first.Rows, (std::vector<std::vector<uint8_t>>{{200}}));
  const TGreyImage second = DecodeGreyBmp(images[1]);
  EXPECT_EQ(second.Width, 4);
  EXPECT_EQ(second.Rows, (std::vector<std::vector<uint8_t>>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  EXPECT_EQ(DecodeGreyBmp(images[2]).Rows, (std::vector<std::vector<uint8_t>>{{9, 10, 11}, {12, 13, 14}}));
  // The folder then holds only the three images beside the source file.
  EXPECT_EQ(ListFolder(dir.Path()), "image001.bmp image002.bmp image003.bmp t1.fif");
}

// A slice gives an image of its own bytes only: one whose tag is shorter
// than its width and height gives none (the bytes after it are the next
// tag's), nor does one whose pixels run past the end of the file, and the
// index says so of each.
TEST(MriImagesTest, SlicesShorterThanTheirPixelsGiveNoImage) {
  TTempDir dir;
  TFiffBuilder b;
  // With a width of 4 and a height of 2, each slice needs 8 bytes.
  b.Int(kind::MriWidth, 4).Int(kind::MriHeight, 2);
  b.Tag(kind::MriPixelData, 1, Pixels({1, 2, 3, 4}));  // 4 of its 8 pixels
  b.Tag(kind::MriPixelData, 1, Pixels({1, 2, 3, 4, 5, 6, 7, 8}));
  // The tag states 8 bytes of pixel data but the file holds only 3 after its header.
  b.RawTag(kind::MriPixelData, 1, 8, 0, Pixels({5, 6, 7}));  // the file ends 5 bytes short
  auto fiff = LoadBuilt(b, dir);
  TOutputFile sink;
  const std::vector<std::string> images = SaveImagesBeside(*fiff, dir, sink);
  // Only the complete 8-byte slice becomes an image.
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(DecodeGreyBmp(images[0]).Rows, (std::vector<std::vector<uint8_t>>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  // The warnings belong to the index and not to the save, so a fresh index is built to read them.
  // The last warning comes from reading the truncated tag itself, apart from the slice check.
  EXPECT_EQ(TRecordingIndex(*fiff).Warnings().Texts(),
            (std::vector<std::string>{
                dir.File("fixture.fif") + ": 1 MRI slice (the first at byte 76) holds fewer bytes than its pixels: "
                                          "4 pixels are missing, and no image is made of it",
                dir.File("fixture.fif") + ": 1 MRI slice (the first at byte 120) runs past the end of the file: 5 "
                                          "pixels are missing, and no image is made of it",
                dir.File("fixture.fif") + ": the last tag (kind 2006 at byte 120) ends 5 bytes early: only the "
                                          "bytes the file holds are read"}));
}

TEST(MriImagesTest, ASliceOfImpossibleSizeIsRefusedNamingTheFileAndTheSlice) {
  struct Case {
    int32_t Width, Height;
    std::string Says;
  };
  // The cases are a zero width, a negative height, and a size whose BMP file would be too large.
  for (const Case& c : {Case{0, 2, "0 x 2 pixels is not positive"}, Case{4, -1, "4 x -1 pixels is not positive"},
                        Case{70000, 70000, "70000 x 70000 pixels is too large for a BMP file"}}) {
    TTempDir dir;
    TFiffBuilder b;
    // This slice comes before any size tag, so it is saved as the 1 × 1 image001.bmp before the
    // bad slice is reached.
    b.Tag(kind::MriPixelData, 1, Pixels({1}));
    b.Int(kind::MriWidth, c.Width).Int(kind::MriHeight, c.Height);
    // The position is taken before the bad slice is added, so it is the byte offset the error
    // message must name.
    const int32_t position = b.NextPosition();
    b.Tag(kind::MriPixelData, 1, Pixels({1, 2}));
    auto fiff = LoadBuilt(b, dir, "t1.fif");
    TOutputFile sink;
    // The message names the slice number counted from 1, the source file, the tag's byte offset,
    // the target image and the reason.
    EXPECT_THROW_MSG(SaveImagesBeside(*fiff, dir, sink), TFormatError,
                     "cannot save MRI slice 2 of " + dir.File("t1.fif") + " (the tag at byte " +
                         std::to_string(position) + ") as " + dir.File("image002.bmp") + ": its size of " + c.Says);
    // The image before it stays.
    EXPECT_EQ(ListFolder(dir.Path()), "image001.bmp t1.fif");
  }
}

// TFailingOutput is set so that the write of the second image fails, as the expected message
// naming image002.bmp shows. The first image stays complete, and no file of the second remains in
// the folder.
TEST(MriImagesTest, AFailingWriteLeavesTheImagesBeforeItAndNoPartOfItsOwn) {
  TTempDir dir;
  TFiffBuilder b;
  b.Tag(kind::MriPixelData, 1, Pixels({1})).Tag(kind::MriPixelData, 1, Pixels({2}));
  auto fiff = LoadBuilt(b, dir, "t1.fif");
  TFailingOutput sink(TFailingOutput::TFault::Write, 2);
  EXPECT_THROW_MSG(SaveImagesBeside(*fiff, dir, sink), TIoError, "cannot write " + dir.File("image002.bmp"));
  EXPECT_EQ(ListFolder(dir.Path()), "image001.bmp t1.fif");
}

}  // namespace
}  // namespace quorvel

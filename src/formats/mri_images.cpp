#include "formats/mri_images.h"

#include "fiff/tag_kinds.h"
#include "formats/bmp.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace quorvel {

std::string MriImageName(const std::string& fiffPath, int64_t number) {
  return FolderPartOf(fiffPath) + "image" + FormatFloat("000", static_cast<double>(number)) + ".bmp";
}

namespace {

// The bytes of all the images the slices would make, as far as their sizes
// are valid: width and height come from their own tags, so a small damaged
// file could otherwise ask for images far larger than itself.
int64_t ImageBytes(TTagSource& fiff) {
  int32_t width = 1, height = 1;
  int64_t total = 0;
  for (int32_t i = 0; i < fiff.FTagCount; ++i) {
    switch (fiff.Tag(i).Kind) {
      case kind::MriWidth: width = fiff.TagInt(i); break;
      case kind::MriHeight: height = fiff.TagInt(i); break;
      case kind::MriPixelData: total += BmpFileBytes(width, height).value_or(0); break;
      default: break;
    }
  }
  return total;
}

}  // namespace

std::vector<std::string> SaveMriImages(TTagSource& fiff, TOutputSink& sink, TOutputClaims* claims) {
  // A slice's image takes three bytes per pixel byte of the file; images
  // beyond four times the file's size would be made of bytes it does not hold.
  const int64_t images = ImageBytes(fiff);
  if (images > 4 * fiff.StreamSize() + (int64_t{1} << 20)) {
    throw TFormatError("cannot save the MRI slices of " + fiff.FFileName + ": their width and height ask for " +
                       std::to_string(images) + " bytes of images, far more than the file's " +
                       std::to_string(fiff.StreamSize()) + " bytes hold");
  }
  std::vector<std::string> written;
  int32_t width = 1;
  int32_t height = 1;
  for (int32_t i = 0; i < fiff.FTagCount; ++i) {
    switch (fiff.Tag(i).Kind) {
      case kind::MriWidth: width = fiff.TagInt(i); break;
      case kind::MriHeight: height = fiff.TagInt(i); break;
      case kind::MriPixelData: {
        const int64_t number = static_cast<int64_t>(written.size()) + 1;
        const std::string image = MriImageName(fiff.FFileName, number);
        if (!BmpFileBytes(width, height)) {
          const bool positive = width > 0 && height > 0;
          throw TFormatError("cannot save MRI slice " + std::to_string(number) + " of " + fiff.FFileName +
                             " (the tag at byte " + std::to_string(fiff.Tag(i).Position) + ") as " + image +
                             ": its size of " + std::to_string(width) + " x " + std::to_string(height) +
                             (positive ? " pixels is too large for a BMP file" : " pixels is not positive"));
        }
        if (claims != nullptr) claims->Claim(image, fiff.FFileName);
        // Pixel (row, column) is byte row × width + column of the slice's data,
        // read on past the tag's own data where the tag is shorter.
        const int64_t data = fiff.DataPosition(i);
        const int64_t row_length = width;
        WriteGreyBmp(sink, image, width, height, [&](int32_t row, int64_t first, size_t n, uint8_t* dst) {
          fiff.SetPosition(data + row * row_length + first);
          fiff.ReadBytes(dst, n);
        });
        written.push_back(image);
        break;
      }
      default: break;
    }
  }
  return written;
}

}  // namespace quorvel

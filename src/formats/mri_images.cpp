#include "formats/mri_images.h"

#include "convert/output_names.h"
#include "formats/bmp.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// The bytes of all the images the slices would make, as far as their sizes
// are valid: width and height come from their own tags, so a small damaged
// file could otherwise ask for images far larger than itself.
int64_t ImageBytes(const TRecordingIndex& index) {
  int64_t total = 0;
  for (const TMriSlice& slice : index.Mri().Slices) {
    if (!slice.CutShort) total += BmpFileBytes(slice.Width, slice.Height).value_or(0);
  }
  return total;
}

}  // namespace

std::vector<std::string> SaveMriImages(TTagSource& fiff, const TRecordingIndex& index, const std::string& folder,
                                       TOutputSink& sink, TOutputClaims* claims) {
  // A slice's image takes three bytes per pixel byte of the file; images
  // beyond four times the file's size would be made of bytes it does not hold.
  const int64_t images = ImageBytes(index);
  if (images > OutputBound(fiff.StreamSize())) {
    throw TFormatError("cannot save the MRI slices of " + fiff.ShownName() + ": their width and height ask for " +
                       std::to_string(images) + " bytes of images, far more than the file's " +
                       std::to_string(fiff.StreamSize()) + " bytes hold");
  }
  std::vector<std::string> written;
  for (const TMriSlice& slice : index.Mri().Slices) {
    const int64_t number = static_cast<int64_t>(written.size()) + 1;
    const std::string image = MriImageName(folder, number);
    if (!BmpFileBytes(slice.Width, slice.Height)) {
      const bool positive = slice.Width > 0 && slice.Height > 0;
      throw TFormatError("cannot save MRI slice " + std::to_string(number) + " of " + fiff.ShownName() +
                         " (the tag at byte " + std::to_string(fiff.Tag(slice.Tag).Position) + ") as " + ShownPath(image) +
                         ": its size of " + std::to_string(slice.Width) + " x " + std::to_string(slice.Height) +
                         (positive ? " pixels is too large for a BMP file" : " pixels is not positive"));
    }
    // Pixels the slice's tag does not hold are not made up (the index says so).
    if (slice.CutShort) continue;
    if (claims != nullptr) claims->Claim(image, fiff.FileName());
    // Pixel (row, column) is byte row x width + column of the slice's data.
    const int64_t data = fiff.DataPosition(slice.Tag);
    const int64_t row_length = slice.Width;
    WriteGreyBmp(sink, image, slice.Width, slice.Height, [&](int32_t row, int64_t first, size_t n, uint8_t* dst) {
      fiff.SetPosition(data + row * row_length + first);
      fiff.ReadBytes(dst, n);
    });
    written.push_back(image);
  }
  return written;
}

}  // namespace quorvel

#pragma once
// The MRI slices of a FIFF file saved as grey-scale BMP images.
#include <cstdint>
#include <string>
#include <vector>

#include "fiff/recording_index.h"
#include "fiff/tag_source.h"
#include "platform/output_file.h"

namespace quorvel {

// Saves every MRI slice (a pixel-data tag, one byte per pixel, row after row)
// of a FIFF file as image001.bmp, image002.bmp, ... in folder (MriImageName
// in convert/output_names.h), each through
// sink so that it appears only when complete; returns the images written. A
// slice takes the width and height its index gives (the latest tags before
// it, 1 x 1 when there are none); a slice whose tag holds fewer bytes than
// its pixels gives no image (the index's warnings say so).
// A slice whose width or height is not positive, or too large for a BMP
// file, throws TFormatError naming the file and the slice; the images before
// it stay. With claims, each image is claimed for the file before it is
// written, so an image that would replace an input, or one written from
// another file of the same run, is refused (TRefusedError).
std::vector<std::string> SaveMriImages(TTagSource& fiff, const TRecordingIndex& index, const std::string& folder,
                                       TOutputSink& sink, TOutputClaims* claims = nullptr);

}  // namespace quorvel

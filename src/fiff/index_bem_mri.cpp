// The recording index's BEM model (surfaces and the potential matrix) and MRI
// slices (the images each makes, and the volume they form).
#include <algorithm>
#include <limits>

#include "fiff/codes.h"
#include "fiff/index_builder.h"
#include "fiff/tag_kinds.h"
#include "platform/format.h"

namespace quorvel {

// --- BEM model ---

// Surfaces hold three values per node or triangle, as many as the size word
// gives room for before the trailer; the potential matrix takes its two
// dimensions from the trailer. The first part shorter than its layout is the
// model's problem; it is not listed.
void TRecordingIndex::TBuilder::SeeBemPart(int32_t i) {
  using TKind = TBemProblem::TKind;
  TBem& bem = FIndex.FBem;
  const TTagEntry& e = FSource.Tag(i);
  TBemProblem found{.Tag = i, .PartKind = e.Kind, .Size = e.Size, .Held = FSource.DataBytesInFile(i)};
  const auto problem = [&](TKind kind) {
    if (bem.Problem.Kind != TKind::None) return;
    found.Kind = kind;
    bem.Problem = found;
  };
  if (e.Size < fifftype::MatrixTrailerBytes) return problem(TKind::NoRoomForDimensions);
  if (found.Held < e.Size) return problem(TKind::CutShort);
  const int64_t value_bytes = int64_t{e.Size} - fifftype::MatrixTrailerBytes;
  TBemPart part{i, e.Kind, 3, static_cast<int32_t>(value_bytes / 12), 0};
  if (const int32_t surface = InnermostOpen(block::BemSurf); surface >= 0) {
    part.Surface = FWalk.BlockTags[static_cast<size_t>(surface)].Surface;
  }
  if (e.Kind == kind::BemPotSolution) {
    FSource.SetPosition(FSource.DataPosition(i) + value_bytes);
    part.Rows = FSource.ReadInt();
    part.Columns = FSource.ReadInt();
    found.Rows = part.Rows;
    found.Columns = part.Columns;
    found.Values = value_bytes / 4;
    if (part.Rows < 0 || part.Columns < 0) return problem(TKind::NegativeDimensions);
    if (int64_t{part.Rows} * part.Columns > value_bytes / 4) return problem(TKind::DimensionsExceedValues);
  }
  bem.Parts.push_back(part);
}

// --- MRI ---

// Images take the latest size as it is; the volume only sizes met before its
// first slice, a negative one as 0.
void TRecordingIndex::TBuilder::SeeMriSize(int32_t i, int32_t& image, int32_t& volume) {
  image = FSource.TagInt(i).value();
  if (FIndex.FMri.Slices.empty()) volume = std::max(image, 0);
}

void TRecordingIndex::TBuilder::SeeSlice(int32_t i) {
  TMri& mri = FIndex.FMri;
  if (!mri.Slices.empty() && FSource.Tag(i).Size != FSource.Tag(mri.Slices.front().Tag).Size) {
    mri.SizesAgree = false;
  }
  mri.Slices.push_back({i, FMriState.ImageWidth, FMriState.ImageHeight});
}

void TRecordingIndex::TBuilder::FinishMri() {
  using TKind = TVolumeProblem::TKind;
  TMri& mri = FIndex.FMri;
  const std::vector<TTransformation>& transformations = FIndex.FTransformations;
  for (size_t k = 0; k < transformations.size(); ++k) {
    const TTransformation& t = transformations[k];
    if (t.From == frame::MriSlice && t.To == frame::Mri) mri.SliceTransformations.push_back(static_cast<int32_t>(k));
  }
  if (mri.Slices.empty()) return;
  const int32_t first = mri.Slices.front().Tag;
  const int64_t pixels = int64_t{mri.VolumeWidth} * mri.VolumeHeight;
  mri.Problem.FirstTag = first;
  mri.Problem.SliceBytes = FSource.Tag(first).Size;
  if (pixels > FSource.Tag(first).Size) {
    mri.Problem.Kind = TKind::SlicesTooSmall;
    return;
  }
  // Pixels past the end of the file would be made up. A slice is at most one
  // size word here, so the sum cannot overflow.
  int64_t missing = 0;
  for (const TMriSlice& slice : mri.Slices) {
    missing += pixels - FSource.Stream().BytesInside(FSource.DataPosition(slice.Tag), pixels);
  }
  if (missing > 0) {
    mri.Problem.Kind = TKind::PastTheEnd;
    mri.Problem.MissingBytes = missing;
  }
}

namespace {

// The slices that give no image for one reason: how many, the first, and
// the pixels they lack (up to the largest count: each may lack nearly 2^62).
struct TImageless {
  int64_t Count = 0;
  int32_t First = kNoTag;
  int64_t Missing = 0;

  void Add(int32_t tag, int64_t missing) {
    if (Count++ == 0) First = tag;
    Missing = missing > std::numeric_limits<int64_t>::max() - Missing ? std::numeric_limits<int64_t>::max()
                                                                       : Missing + missing;
  }
  // "1 MRI slice (the first at byte 76) runs past the end of the file: 5
  // pixels are missing, and no image is made of it", with what they do.
  std::string Text(int32_t at, const char* doesOne, const char* doMany) const {
    return std::to_string(Count) + (Count == 1 ? " MRI slice" : " MRI slices") + " (the first at byte " +
           std::to_string(at) + ")" + (Count == 1 ? doesOne : doMany) + ": " +
           GroupedText(Missing) + " pixels are missing, and no image is made of " +
           (Count == 1 ? "it" : "them");
  }
};

}  // namespace

// The images: a slice whose pixels run past the end of its tag (by the width
// and height the images take) has none to show there: the bytes after it
// are another tag's, or none of the file's.
void TRecordingIndex::TBuilder::FindCutSlices() {
  TImageless short_tags, cut_by_end;
  for (TMriSlice& slice : FIndex.FMri.Slices) {
    if (slice.Width <= 0 || slice.Height <= 0) continue;
    const int64_t pixels = int64_t{slice.Width} * slice.Height;
    const int32_t size = FSource.Tag(slice.Tag).Size;
    if (size < pixels) {
      slice.CutShort = true;
      short_tags.Add(slice.Tag, pixels - FSource.DataBytesInFile(slice.Tag));
      continue;
    }
    const int64_t held = FSource.Stream().BytesInside(FSource.DataPosition(slice.Tag), pixels);
    if (held == pixels) continue;
    slice.CutShort = true;
    cut_by_end.Add(slice.Tag, pixels - held);
  }
  if (short_tags.Count > 0) {
    const int32_t at = FSource.Tag(short_tags.First).Position;
    Warn(TDamage::ShortSlices, at, short_tags.Text(at, " holds fewer bytes than its pixels", " hold fewer bytes than their pixels"));
  }
  if (cut_by_end.Count > 0) {
    const int32_t at = FSource.Tag(cut_by_end.First).Position;
    Warn(TDamage::CutSlices, at, cut_by_end.Text(at, " runs past the end of the file", " run past the end of the file"));
  }
}

}  // namespace quorvel

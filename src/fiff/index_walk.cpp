// The recording index's one walk: each tag in file order goes to the topic
// whose rules it feeds; the blocks are followed as they open and close; what a
// later tag decides is settled when the walk ends.
#include <algorithm>

#include "fiff/index_builder.h"
#include "fiff/tag_kinds.h"
#include "platform/paths.h"

namespace quorvel {

TRecordingIndex::TRecordingIndex(TTagSource& source) { TBuilder(*this, source).Run(); }

std::string TRecordingIndex::ShownName() const { return ShownPath(FFileName); }

bool TRecordingIndex::IsMeasurementDate(int32_t tag) const {
  return std::binary_search(FSubject.Dates.begin(), FSubject.Dates.end(), tag);
}

bool TRecordingIndex::HoldsDate(int32_t tag) const {
  return std::binary_search(FDateTags.begin(), FDateTags.end(), tag);
}

TAverageTiming TRecordingIndex::AverageTimingAt(int32_t tag) const {
  TAverageTiming t;
  t.FirstSample = FFirstSamples.At(tag).value_or(0);
  t.LastSample = FLastSamples.At(tag).value_or(0);
  t.SFreq = SamplingFrequencyAt(tag);
  t.FirstTime = FFirstTimes.At(tag).value_or(0.0);
  return t;
}

void TRecordingIndex::TBuilder::Run() {
  FIndex.FFileName = FSource.FileName();
  FIndex.FFileSize = FSource.StreamSize();
  FIndex.FWarnings = FSource.Warnings();
  FIndex.FBlockOfTag.reserve(static_cast<size_t>(FSource.TagCount()));
  for (int32_t i = 0; i < FSource.TagCount(); ++i) See(i);
  // A per-channel average still open ends with the file.
  CloseSet(FSource.TagCount());

  // What the walk settles, each after what it needs. The warnings come in
  // this order too.
  FinishChannelCount();  // the count before the first count tag: the buffers are checked against it
  CheckBuffers();        // the buffers' channels, type and width
  FinishRaw();           // the calibration, one factor per channel of the buffers
  FinishAverages();      // the comments and counts of the blocks the averages lie in
  FinishMri();           // the volume: the slice transformations, the slices' bytes
  FindCutSlices();       // the images: each slice's own width and height
  FinishSkips();         // the samples a skip stands for: the buffers' channels and width
  FinishBadNames();      // the names' places among the channels taken
  FinishReferences();    // the file the recording continues in
  FinishIdentifiers();   // the measurement's identifiers: the blocks' own identifier tags
  FindCutShort();        // the last tag: what of the buffers it cuts
}

void TRecordingIndex::TBuilder::See(int32_t i) {
  const TTagEntry& e = FSource.Tag(i);
  FIndex.FBlockOfTag.push_back(FWalk.Open.empty() ? -1 : FWalk.Open.back());
  if (!FWalk.Open.empty()) NoteInBlock(i, FWalk.BlockTags[static_cast<size_t>(FWalk.Open.back())]);
  TRawData& raw = FIndex.FRaw;
  TSubject& subject = FIndex.FSubject;
  switch (e.Kind) {
    case kind::BlockStart: OpenBlock(i); break;
    case kind::BlockEnd: CloseBlock(i); break;
    case kind::NChan: SeeChannelCount(i); break;
    case kind::SFreq: SeeSamplingFrequency(i); break;
    // The counts of the recording; elsewhere (a projection item, an HPI
    // block) they describe their block.
    case kind::FirstSample:
      if (DescribesRecording()) FIndex.FFirstSamples.Add(i, FSource.TagInt(i));
      break;
    case kind::LastSample:
      if (DescribesRecording()) FIndex.FLastSamples.Add(i, FSource.TagInt(i));
      break;
    case kind::AveSamples: FAverageState.AveSamples = FSource.TagInt(i); break;
    case kind::FirstTime: FIndex.FFirstTimes.Add(i, FSource.TagFloat(i)); break;
    case kind::ChInfo: SeeChannel(i); break;
    case kind::DataBuffer: raw.Buffers.push_back(i); break;
    case kind::DataSkip: SeeSkip(i); break;
    case kind::LowPass:
      if (raw.LowPass == 0.0) raw.LowPass = FSource.TagFloat(i);
      break;
    case kind::HighPass:
      if (raw.HighPass == 0.0) raw.HighPass = FSource.TagFloat(i);
      break;
    case kind::HpiSlopes: FChannelState.SlopesSeen = true; break;
    case kind::DigPoint: SeePoint(i); break;
    case kind::CoordTrans: SeeTransformation(i); break;
    case kind::Name: FChannelState.NameTag = i; break;
    case kind::ProjChNameList: FChannelState.NameListSeen = true; break;
    case kind::ProjVectors: SeeProjection(i); break;
    case kind::HpiGoodnessLimit: EndPerChannelAverages(i); break;
    case kind::AveData: SeeAverage(i); break;
    case kind::MeasDate: SeeDate(i); break;
    case kind::ChannelNameList: SeeBadChannelNames(i); break;
    case kind::Comment:
      FChannelState.NameTag = i;
      SeeAnnotationTag(i);
      break;
    case kind::AnnotationOnsets:
    case kind::AnnotationEnds: SeeAnnotationTag(i); break;
    case kind::MneEventList: SeeEventList(i); break;
    case kind::FirstName: subject.FirstName = i; break;
    case kind::MiddleName: subject.MiddleName = i; break;
    case kind::LastName: subject.LastName = i; break;
    case kind::BirthDay: subject.BirthDay = i; break;
    case kind::Sex: subject.Sex = i; break;
    case kind::BadChannels: FIndex.FBadChannelTags.push_back(i); break;
    case kind::MriWidth: SeeMriSize(i, FMriState.ImageWidth, FIndex.FMri.VolumeWidth); break;
    case kind::MriHeight: SeeMriSize(i, FMriState.ImageHeight, FIndex.FMri.VolumeHeight); break;
    case kind::MriPixelData: SeeSlice(i); break;
    case kind::BemNodes:
    case kind::BemTriangles:
    case kind::BemNormals:
    case kind::BemPotSolution: SeeBemPart(i); break;
    default: break;
  }
}

void TRecordingIndex::TBuilder::NoteInBlock(int32_t i, TBlockTags& block) {
  switch (FSource.Tag(i).Kind) {
    case kind::Comment:
      if (block.Comment == kNoTag) block.Comment = i;
      break;
    case kind::Nave:
      if (block.Nave == kNoTag) block.Nave = i;
      break;
    case kind::RefRole: block.RefRole = FSource.TagInt(i); break;
    case kind::RefFileName: block.RefName = i; break;
    case kind::BlockId:
      if (block.Id == kNoTag) block.Id = i;
      break;
    case kind::ParentBlockId:
      if (block.ParentId == kNoTag) block.ParentId = i;
      break;
    default: break;
  }
}

bool TRecordingIndex::TBuilder::DescribesRecording() const {
  if (FWalk.Open.empty()) return true;
  switch (FIndex.FBlocks[static_cast<size_t>(FWalk.Open.back())].Kind) {
    case block::Meas:
    case block::MeasInfo:
    case block::RawData:
    case block::ProcessedData:
    case block::Evoked:
    case block::Aspect:
      return true;
    default:
      return false;
  }
}

int32_t TRecordingIndex::TBuilder::InnermostOpen(int32_t blockKind) const {
  for (auto open = FWalk.Open.rbegin(); open != FWalk.Open.rend(); ++open) {
    if (FIndex.FBlocks[static_cast<size_t>(*open)].Kind == blockKind) return *open;
  }
  return -1;
}

bool TRecordingIndex::TBuilder::InBlockOfKind(int32_t blockKind) const {
  return !FWalk.Open.empty() && FIndex.FBlocks[static_cast<size_t>(FWalk.Open.back())].Kind == blockKind;
}

void TRecordingIndex::TBuilder::OpenBlock(int32_t i) {
  std::vector<TBlock>& blocks = FIndex.FBlocks;
  blocks.push_back({FSource.TagInt(i), i, kNoTag, FWalk.Open.empty() ? -1 : FWalk.Open.back()});
  FWalk.BlockTags.emplace_back();
  if (blocks.back().Kind == block::BemSurf) FWalk.BlockTags.back().Surface = ++FIndex.FBem.SurfaceCount;
  FWalk.Open.push_back(static_cast<int32_t>(blocks.size()) - 1);
  if (blocks.back().Kind == block::Evoked) ++FWalk.EvokedOpen;
}

// A block end closes the innermost open block.
void TRecordingIndex::TBuilder::CloseBlock(int32_t i) {
  if (FWalk.Open.empty()) return;
  TBlock& closed = FIndex.FBlocks[static_cast<size_t>(FWalk.Open.back())];
  closed.EndTag = i;
  if (closed.Kind == block::Evoked) --FWalk.EvokedOpen;
  FWalk.Open.pop_back();
}

// A record tag shorter than its record is skipped, with a warning: its
// values are none of the file's, never read on into the next tag.
bool TRecordingIndex::TBuilder::WholeRecord(int32_t i, int32_t bytes, const char* what) {
  const int64_t held = FSource.DataBytesInFile(i);
  if (held >= bytes) return true;
  const int32_t at = FSource.Tag(i).Position;
  FIndex.FWarnings.Add(TDamage::ShortRecord, FSource.ShownName(), at,
                       std::string("the ") + what + " at byte " + std::to_string(at) + " holds " +
                           std::to_string(held) + " of the " + std::to_string(bytes) +
                           " bytes of its record: its values are left out");
  return false;
}

}  // namespace quorvel

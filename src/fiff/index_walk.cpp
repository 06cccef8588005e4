// The recording index's one walk: each tag in file order goes to the topic
// whose rules it feeds; the blocks are followed as they open and close; what a
// later tag decides is settled when the walk ends.
#include <algorithm>
#include <type_traits>

#include "fiff/index_builder.h"
#include "fiff/tag_kinds.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// A value tag holds one 4-byte integer or single.
constexpr int32_t kValueBytes = 4;

// What the one value of a tag of a kind is, where the index, the summary or
// the conversion read it; null for other kinds.
const char* ValueName(int32_t tagKind) {
  switch (tagKind) {
    case kind::BlockStart: return "block start";
    case kind::BlockEnd: return "block end";
    case kind::RefRole: return "reference role";
    case kind::NChan: return "channel count";
    case kind::SFreq: return "sampling frequency";
    case kind::Nave: return "number of averages";
    case kind::FirstSample: return "first sample";
    case kind::LastSample: return "last sample";
    case kind::LowPass: return "low-pass frequency";
    case kind::HighPass: return "high-pass frequency";
    case kind::AveSamples: return "number of averaged samples";
    case kind::FirstTime: return "time of the first sample";
    case kind::HpiGoodnessLimit: return "HPI goodness limit";
    case kind::HpiCoilNo: return "HPI coil number";
    case kind::DataSkip: return "data skip";
    case kind::BirthDay: return "birth day";
    case kind::Sex: return "sex";
    case kind::Hand: return "hand";
    case kind::MriWidth: return "MRI width";
    case kind::MriHeight: return "MRI height";
    case kind::BemSurfId: return "BEM surface";
    case kind::BemNodeCount: return "BEM node count";
    case kind::BemTriCount: return "BEM triangle count";
    case kind::BemApprox: return "BEM approximation";
    case kind::BemCoordFrame: return "BEM coordinate frame";
    case kind::BemSigma: return "BEM conductivity";
    default: return nullptr;
  }
}

}  // namespace

TRecordingIndex::TRecordingIndex(TTagSource& source) { TBuilder(*this, source).Run(); }

std::string TRecordingIndex::ShownName() const { return ShownPath(FFileName); }

bool TRecordingIndex::IsMeasurementDate(int32_t tag) const {
  return std::binary_search(FSubject.Dates.begin(), FSubject.Dates.end(), TMeasurementDate{tag},
                            [](const TMeasurementDate& a, const TMeasurementDate& b) { return a.Tag < b.Tag; });
}

bool TRecordingIndex::HoldsDate(int32_t tag) const {
  return std::binary_search(FDateTags.begin(), FDateTags.end(), tag);
}

int32_t TRecordingIndex::CommentTagOf(const TAverage& average) const {
  return average.EvokedBlock < 0 ? kNoTag : FBlocks[static_cast<size_t>(average.EvokedBlock)].Comment;
}

int32_t TRecordingIndex::CountTagOf(const TAverage& average) const {
  return average.AspectBlock < 0 ? kNoTag : FBlocks[static_cast<size_t>(average.AspectBlock)].Nave;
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
  ReserveAverages();
  for (int32_t i = 0; i < FSource.TagCount(); ++i) See(i);
  // A per-channel average still open ends with the file.
  CloseSet(FSource.TagCount());

  // What the walk settles, each after what it needs. The warnings come in
  // this order too.
  FinishChannelCount();  // the count before the first count tag: the buffers are checked against it
  CheckBuffers();        // the buffers' channels, type and width
  FinishRaw();           // the calibration, one factor per channel of the buffers
  FinishFactors();       // the factors of averaged data, by scan number
  FinishMri();           // the volume: the slice transformations, the slices' bytes
  FindCutSlices();       // the images: each slice's own width and height
  FinishSkips();         // the samples a skip stands for: the buffers' channels and width
  FinishBadNames();      // the names' places among the channels taken
  FinishReferences();    // the files the recording continues in and comes from
  FinishIdentifiers();   // the measurement's identifiers: the blocks' own identifier tags
  FindCutShort();        // the last tag: what of the buffers it cuts
}

void TRecordingIndex::TBuilder::See(int32_t i) {
  const TTagEntry& e = FSource.Tag(i);
  FIndex.FBlockOfTag.push_back(FWalk.Open.empty() ? -1 : FWalk.Open.back());
  if (!HoldsItsValue(i)) return;
  if (!FWalk.Open.empty()) NoteInBlock(i, FWalk.Open.back());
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
      if (DescribesRecording()) FIndex.FFirstSamples.Add(i, FSource.TagInt(i).value());
      break;
    case kind::LastSample:
      if (DescribesRecording()) FIndex.FLastSamples.Add(i, FSource.TagInt(i).value());
      break;
    case kind::AveSamples: FAverageState.AveSamples = FSource.TagInt(i).value(); break;
    case kind::FirstTime: FIndex.FFirstTimes.Add(i, FSource.TagFloat(i).value()); break;
    case kind::ChInfo: SeeChannel(i); break;
    case kind::DataBuffer: raw.Buffers.push_back(i); break;
    case kind::DataSkip: SeeSkip(i); break;
    case kind::LowPass:
      if (raw.LowPass == 0.0) raw.LowPass = FSource.TagFloat(i).value();
      break;
    case kind::HighPass:
      if (raw.HighPass == 0.0) raw.HighPass = FSource.TagFloat(i).value();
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
    case kind::BirthDay: SeePerson(i, TPersonFact::TKind::BirthDay); break;
    case kind::Sex: SeePerson(i, TPersonFact::TKind::Sex); break;
    case kind::Hand: SeePerson(i, TPersonFact::TKind::Hand); break;
    case kind::Experimenter: SeePerson(i, TPersonFact::TKind::Experimenter); break;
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

void TRecordingIndex::TBuilder::NoteInBlock(int32_t i, int32_t b) {
  TBlock& block = FIndex.FBlocks[static_cast<size_t>(b)];
  TBlockTags& tags = FWalk.BlockTags[static_cast<size_t>(b)];
  switch (FSource.Tag(i).Kind) {
    case kind::Comment:
      if (block.Comment == kNoTag) block.Comment = i;
      break;
    case kind::Nave:
      if (block.Nave == kNoTag) block.Nave = i;
      break;
    case kind::RefRole: tags.RefRole = FSource.TagInt(i).value(); break;
    case kind::RefFileName: tags.RefName = i; break;
    case kind::BlockId:
      if (tags.Id == kNoTag) tags.Id = i;
      break;
    case kind::ParentBlockId:
      if (tags.ParentId == kNoTag) tags.ParentId = i;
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

namespace {

// The stack of open blocks a block of a kind goes on, if any.
template <typename TWalk>
auto* OpenOfKind(TWalk& walk, int32_t blockKind) {
  using TStack = std::remove_reference_t<decltype((walk.OpenEvoked))>;
  TStack* stack = nullptr;
  if (blockKind == block::Evoked) stack = &walk.OpenEvoked;
  if (blockKind == block::Aspect) stack = &walk.OpenAspect;
  if (blockKind == block::BemSurf) stack = &walk.OpenBemSurf;
  return stack;
}

}  // namespace

int32_t TRecordingIndex::TBuilder::InnermostOpen(int32_t blockKind) const {
  const auto* open = OpenOfKind(FWalk, blockKind);
  return open == nullptr || open->empty() ? -1 : open->back();
}

bool TRecordingIndex::TBuilder::InBlockOfKind(int32_t blockKind) const {
  return !FWalk.Open.empty() && FIndex.FBlocks[static_cast<size_t>(FWalk.Open.back())].Kind == blockKind;
}

void TRecordingIndex::TBuilder::OpenBlock(int32_t i) {
  std::vector<TBlock>& blocks = FIndex.FBlocks;
  blocks.push_back({FSource.TagInt(i).value(), i, kNoTag, FWalk.Open.empty() ? -1 : FWalk.Open.back()});
  FWalk.BlockTags.emplace_back();
  if (blocks.back().Kind == block::BemSurf) FWalk.BlockTags.back().Surface = ++FIndex.FBem.SurfaceCount;
  FWalk.Open.push_back(static_cast<int32_t>(blocks.size()) - 1);
  if (auto* open = OpenOfKind(FWalk, blocks.back().Kind)) open->push_back(FWalk.Open.back());
}

// A block end closes the innermost open block when it names that block's
// kind. One that names another closes nothing, with a warning: were it to
// close what is open, the tags after it (a projection item's channel count,
// say) would be taken for the recording's.
void TRecordingIndex::TBuilder::CloseBlock(int32_t i) {
  const int32_t ends = FSource.TagInt(i).value();
  if (FWalk.Open.empty() || FIndex.FBlocks[static_cast<size_t>(FWalk.Open.back())].Kind != ends) {
    const int32_t at = FSource.Tag(i).Position;
    Warn(TDamage::UnmatchedEnd, at, [&] {
      const std::string open = FWalk.Open.empty()
                                   ? "no block is open"
                                   : "the block open there is of kind " +
                                         std::to_string(FIndex.FBlocks[static_cast<size_t>(FWalk.Open.back())].Kind);
      return "the block end at byte " + std::to_string(at) + " ends a block of kind " + std::to_string(ends) +
             " while " + open + ": it closes nothing";
    });
    return;
  }
  TBlock& closed = FIndex.FBlocks[static_cast<size_t>(FWalk.Open.back())];
  closed.EndTag = i;
  if (auto* open = OpenOfKind(FWalk, closed.Kind)) open->pop_back();
  FWalk.Open.pop_back();
}

// A record tag shorter than its record is skipped, with a warning: its
// values are none of the file's, never read on into the next tag.
bool TRecordingIndex::TBuilder::WholeRecord(int32_t i, int32_t bytes, const char* what) {
  const int64_t held = FSource.DataBytesInFile(i);
  if (held >= bytes) return true;
  const int32_t at = FSource.Tag(i).Position;
  Warn(TDamage::ShortRecord, at, [&] {
    return std::string("the ") + what + " at byte " + std::to_string(at) + " holds " + std::to_string(held) +
           " of the " + std::to_string(bytes) + " bytes of its record: its values are left out";
  }, what);
  return false;
}

// A value is read only from the bytes its tag holds: a tag cut short would
// otherwise give the kind word of the tag after it as a channel count.
bool TRecordingIndex::TBuilder::HoldsItsValue(int32_t i) {
  const char* what = ValueName(FSource.Tag(i).Kind);
  if (what == nullptr || FSource.TagHolds(i, kValueBytes)) return true;
  const int32_t at = FSource.Tag(i).Position;
  Warn(TDamage::ShortValue, at, [&] {
    return std::string("the ") + what + " at byte " + std::to_string(at) + " holds " +
           std::to_string(FSource.DataBytesInFile(i)) + " of the " + std::to_string(kValueBytes) +
           " bytes of its value: it is left out";
  }, what);
  return false;
}

}  // namespace quorvel

// The recording index's subject and measurement: the recording's dates, the
// bad channels a name list gives, and the file the recording continues in.
#include <algorithm>
#include <string_view>
#include <numeric>
#include <utility>

#include "fiff/codes.h"
#include "fiff/index_builder.h"
#include "fiff/tag_kinds.h"

namespace quorvel {

namespace {

// A measurement date is its first integer, the seconds; the microseconds may
// follow.
constexpr int64_t kDateBytes = 4;
constexpr int64_t kDateWithMicrosecondsBytes = 8;
// No list of channel names comes near this.
constexpr int64_t kMaxNameListBytes = int64_t{1} << 20;

}  // namespace

// A measurement date is an integer tag: its first integer the seconds, a
// second one (where written) the microseconds; older converters write the
// seconds alone. A tag of another type under its kind is something else (an
// origin time of annotations, in doubles) and no date. Only a date of the
// recording's own blocks is the recording's: processing records and
// annotations carry dates of their own.
void TRecordingIndex::TBuilder::SeeDate(int32_t i) {
  const TTagEntry& e = FSource.Tag(i);
  if (e.Type != fifftype::Int) {
    // The time the annotations' onsets count from.
    if (InAnnotations() && FIndex.FAnnotations.Origin == kNoTag) FIndex.FAnnotations.Origin = i;
    return;
  }
  const int64_t held = FSource.DataBytesInFile(i);
  if (held >= kDateBytes) {
    FIndex.FDateTags.push_back(i);
    if (!DescribesRecording()) return;
    TMeasurementDate date{i, FSource.TagInt(i).value()};
    if (held >= kDateWithMicrosecondsBytes) date.Microseconds = FSource.ReadInt();
    FIndex.FSubject.Dates.push_back(date);
    return;
  }
  if (!DescribesRecording()) return;
  Warn(TDamage::ShortDate, e.Position, [&] {
    return "the measurement date at byte " + std::to_string(e.Position) + " holds " + std::to_string(held) +
           " of the " + std::to_string(kDateBytes) + " bytes of a date: it is left out";
  });
}

// A birth day, sex or hand (each a value the tag holds: the walk has checked
// it), or the experimenter, wherever it lies.
void TRecordingIndex::TBuilder::SeePerson(int32_t i, TPersonFact::TKind kind) {
  const int32_t value = kind == TPersonFact::TKind::Experimenter ? 0 : FSource.TagInt(i).value();
  FIndex.FSubject.Facts.push_back({kind, i, value});
}

// The channel name list of a bad-channel block (as later analysis software
// writes it).
void TRecordingIndex::TBuilder::SeeBadChannelNames(int32_t i) {
  if (InBlockOfKind(block::BadChannelNames)) FSubjectState.BadNameTags.push_back(i);
}

// The annotations are those of the first annotations block, each of their
// tags directly in it.
bool TRecordingIndex::TBuilder::InAnnotations() {
  if (!InBlockOfKind(block::Annotations)) return false;
  if (FSubjectState.AnnotationBlock < 0) FSubjectState.AnnotationBlock = FWalk.Open.back();
  return FSubjectState.AnnotationBlock == FWalk.Open.back();
}

void TRecordingIndex::TBuilder::SeeAnnotationTag(int32_t i) {
  if (!InAnnotations()) return;
  TAnnotationTags& tags = FIndex.FAnnotations;
  int32_t& tag = FSource.Tag(i).Kind == kind::AnnotationOnsets ? tags.Onsets
                 : FSource.Tag(i).Kind == kind::AnnotationEnds ? tags.Ends
                                                                : tags.Labels;
  if (tag == kNoTag) tag = i;
}

// The first event list of an events block (as analysis software writes them,
// in a recording or in a file of events alone).
void TRecordingIndex::TBuilder::SeeEventList(int32_t i) {
  if (InBlockOfKind(block::MneEvents) && FIndex.FEventListTag == kNoTag) FIndex.FEventListTag = i;
}

// The identifiers of the first measurement block and of the first
// measurement information inside it.
void TRecordingIndex::TBuilder::FinishIdentifiers() {
  TIdentifierTags& ids = FIndex.FIdentifiers;
  if (FSource.TagCount() > 0 && FSource.Tag(0).Kind == kind::FileId) ids.File = 0;
  const std::vector<TBlock>& blocks = FIndex.FBlocks;
  const auto within = [&](size_t b, size_t ancestor) {
    for (int32_t p = blocks[b].Parent; p >= 0; p = blocks[static_cast<size_t>(p)].Parent) {
      if (static_cast<size_t>(p) == ancestor) return true;
    }
    return false;
  };
  for (size_t meas = 0; meas < blocks.size(); ++meas) {
    if (blocks[meas].Kind != block::Meas) continue;
    ids.Meas = FWalk.BlockTags[meas].Id;
    ids.MeasParent = FWalk.BlockTags[meas].ParentId;
    for (size_t info = meas + 1; info < blocks.size(); ++info) {
      if (blocks[info].Kind != block::MeasInfo || !within(info, meas)) continue;
      ids.Info = FWalk.BlockTags[info].Id;
      ids.InfoParent = FWalk.BlockTags[info].ParentId;
      break;
    }
    break;
  }
}

int32_t TIdentifierTags::Chosen() const {
  for (const int32_t tag : {InfoParent, Info, Meas, MeasParent, File}) {
    if (tag != kNoTag) return tag;
  }
  return kNoTag;
}

// The names of the bad-channel list, separated by ":", and where each stands
// among the channels taken (counted from 1).
void TRecordingIndex::TBuilder::FinishBadNames() {
  TBadChannels& bad = FIndex.FBad;
  for (const int32_t i : FSubjectState.BadNameTags) {
    const int64_t held = FSource.DataBytesInFile(i);
    if (held > kMaxNameListBytes) {
      const int32_t at = FSource.Tag(i).Position;
      Warn(TDamage::HugeNameList, at, [&] {
        return "the bad-channel name list at byte " + std::to_string(at) + " holds " + std::to_string(held) +
               " bytes, far more than any list of channel names: it is left out";
      });
      continue;
    }
    const std::string list = FSource.TagText(i);
    for (size_t from = 0; from <= list.size();) {
      const size_t colon = std::min(list.find(':', from), list.size());
      if (colon > from) bad.AddName(std::string_view(list).substr(from, colon - from));
      from = colon + 1;
    }
  }
  if (bad.NameCount() == 0) return;
  // The names sorted, each once, and each channel taken looked up among
  // them: never every name compared with every channel.
  std::vector<uint32_t> names(bad.NameCount());
  std::iota(names.begin(), names.end(), 0u);
  const auto name = [&bad](uint32_t k) { return bad.Name(k); };
  std::sort(names.begin(), names.end(), [&](uint32_t a, uint32_t b) { return name(a) < name(b); });
  names.erase(std::unique(names.begin(), names.end(), [&](uint32_t a, uint32_t b) { return name(a) == name(b); }),
              names.end());
  const TChannels& channels = FIndex.FChannels;
  for (size_t k = 0; k < channels.Taken.size(); ++k) {
    const std::string full = channels.Info(FSource, static_cast<size_t>(channels.Taken[k])).FullName;
    const auto found = std::lower_bound(names.begin(), names.end(), full,
                                        [&](uint32_t a, const std::string& b) { return name(a) < b; });
    if (found != names.end() && name(*found) == full) bad.NamePositions.push_back(static_cast<int32_t>(k) + 1);
  }
}

// The files the recording continues in and comes from, where references
// name them.
void TRecordingIndex::TBuilder::FinishReferences() {
  bool next_found = false, previous_found = false;
  for (size_t b = 0; b < FIndex.FBlocks.size() && !(next_found && previous_found); ++b) {
    const TBlockTags& tags = FWalk.BlockTags[b];
    if (FIndex.FBlocks[b].Kind != block::Ref || tags.RefName == kNoTag) continue;
    if (tags.RefRole == refrole::NextFile && !next_found) {
      FIndex.FRaw.NextFile = FSource.TagText(tags.RefName);
      next_found = true;
    } else if (tags.RefRole == refrole::PreviousFile && !previous_found) {
      FIndex.FRaw.PreviousFile = FSource.TagText(tags.RefName);
      previous_found = true;
    }
  }
}

}  // namespace quorvel

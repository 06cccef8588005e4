// The recording index's subject and measurement: the recording's dates, the
// bad channels a name list gives, and the file the recording continues in.
#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "fiff/codes.h"
#include "fiff/index_builder.h"
#include "fiff/tag_kinds.h"

namespace quorvel {

namespace {

// A measurement date is its first integer, the seconds (microseconds may follow).
constexpr int64_t kDateBytes = 4;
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
  if (e.Type != fifftype::Int) return;
  const int64_t held = FSource.DataBytesInFile(i);
  if (held >= kDateBytes) {
    FIndex.FDateTags.push_back(i);
    if (DescribesRecording()) FIndex.FSubject.Dates.push_back(i);
    return;
  }
  if (!DescribesRecording()) return;
  Warn(TDamage::ShortDate, e.Position, [&] {
    return "the measurement date at byte " + std::to_string(e.Position) + " holds " + std::to_string(held) +
           " of the " + std::to_string(kDateBytes) + " bytes of a date: it is left out";
  });
}

// The channel name list of a bad-channel block (as later analysis software
// writes it).
void TRecordingIndex::TBuilder::SeeBadChannelNames(int32_t i) {
  if (InBlockOfKind(block::BadChannelNames)) FSubjectState.BadNameTags.push_back(i);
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
      if (colon > from) bad.Names.push_back(list.substr(from, colon - from));
      from = colon + 1;
    }
  }
  if (bad.Names.empty()) return;
  // The channels taken by name, each name's in the order taken: each bad
  // name is looked up, not compared with every channel.
  const TChannels& channels = FIndex.FChannels;
  std::vector<std::pair<std::string, int32_t>> by_name;
  by_name.reserve(channels.Taken.size());
  for (size_t k = 0; k < channels.Taken.size(); ++k) {
    by_name.emplace_back(channels.Info(FSource, static_cast<size_t>(channels.Taken[k])).FullName,
                         static_cast<int32_t>(k) + 1);
  }
  std::sort(by_name.begin(), by_name.end());
  // A name given twice marks its channels once.
  std::unordered_set<std::string_view> done;
  for (const std::string& name : bad.Names) {
    if (!done.insert(name).second) continue;
    const auto first = std::lower_bound(by_name.begin(), by_name.end(), std::make_pair(name, int32_t{0}));
    for (auto k = first; k != by_name.end() && k->first == name; ++k) bad.NamePositions.push_back(k->second);
  }
}

// The file the recording continues in, where a reference names it.
void TRecordingIndex::TBuilder::FinishReferences() {
  for (size_t b = 0; b < FIndex.FBlocks.size(); ++b) {
    const TBlockTags& tags = FWalk.BlockTags[b];
    if (FIndex.FBlocks[b].Kind != block::Ref || tags.RefRole != refrole::NextFile || tags.RefName == kNoTag) continue;
    FIndex.FRaw.NextFile = FSource.TagText(tags.RefName);
    return;
  }
}

}  // namespace quorvel

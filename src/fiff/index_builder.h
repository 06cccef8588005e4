#pragma once
// The walk that builds a recording index, shared by the index's topic files
// (and by them alone): index_walk.cpp (the walk, blocks and the dispatch of
// each tag to its topic), index_channels.cpp (channels, counts, projections,
// points, raw buffers and skips), index_averages.cpp, index_bem_mri.cpp and
// index_subject.cpp (dates, names, bad channels, references). Each topic
// keeps the state its rules need in a record of its own.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fiff/recording_index.h"

namespace quorvel {

class TRecordingIndex::TBuilder {
 public:
  TBuilder(TRecordingIndex& index, TTagSource& source)
      : FIndex(index), FSource(source), FShownName(source.ShownName()) {}

  void Run();

 private:
  // Per block: the tags directly in it that other content refers to.
  struct TBlockTags {
    int32_t RefRole = 0;        // a file reference's role
    int32_t RefName = kNoTag;   // a file reference's name
    int32_t Surface = 0;        // a BEM surface's number, from 1
    int32_t Id = kNoTag;        // its own identifier
    int32_t ParentId = kNoTag;  // its parent's identifier
  };

  // --- the walk and its blocks (index_walk.cpp) ---
  void See(int32_t i);
  void NoteInBlock(int32_t i, int32_t b);
  // Whether a tag here describes the recording: at top level or directly in
  // a block of the measurement, its information, its data or its averages.
  bool DescribesRecording() const;
  // The innermost open block of a kind that averages and BEM parts lie in
  // (evoked, aspect, BEM surface); -1 when none is open.
  int32_t InnermostOpen(int32_t blockKind) const;
  bool InBlockOfKind(int32_t blockKind) const;
  void OpenBlock(int32_t i);
  void CloseBlock(int32_t i);
  // Whether record tag i holds all bytes of its record; a warning when not.
  bool WholeRecord(int32_t i, int32_t bytes, const char* what);
  // Whether tag i holds the value its kind gives, where the index, the
  // summary or the conversion read one; a warning when not, and the tag is
  // then taken as absent.
  bool HoldsItsValue(int32_t i);
  // A damaged place, said once per kind: the text is made for the first.
  template <typename TMakeText>
  void Warn(TDamage kind, int64_t at, TMakeText&& makeText, std::string_view subject = {}) {
    FIndex.FWarnings.Add(kind, FShownName, at, std::forward<TMakeText>(makeText), subject);
  }

  // --- channels, counts, projections, points, raw data (index_channels.cpp) ---
  void SeeChannelCount(int32_t i);
  void SeeSamplingFrequency(int32_t i);
  void SeeChannel(int32_t i);
  void SeeProjection(int32_t i);
  void SeePoint(int32_t i);
  void SeeTransformation(int32_t i);
  void SeeSkip(int32_t i);
  void FinishChannelCount();
  void CheckBuffers();
  void FinishRaw();
  void FinishFactors();
  void FinishSkips();
  void FindCutShort();

  // --- averages (index_averages.cpp) ---
  void SeeAverage(int32_t i);
  void SeeMatrixEpoch(int32_t i);
  void EndPerChannelAverages(int32_t i);
  // Completes an open per-channel set at tag: the timing in force, and NaN
  // for the channels that did not come.
  void CloseSet(int32_t tag);
  void AddMissingValues(int64_t values);
  int32_t AveragedChannelCount(int32_t i) const;
  void PlaceAverage(TAverage& average) const;
  // The channels given to averages, and the averages, room made for as many
  // as the file has averaged-data tags: a million averages take no more
  // room than they need.
  void ReserveAverages();

  // --- BEM model and MRI slices (index_bem_mri.cpp) ---
  void SeeBemPart(int32_t i);
  void SeeMriSize(int32_t i, int32_t& image, int32_t& volume);
  void SeeSlice(int32_t i);
  void FinishMri();
  void FindCutSlices();

  // --- subject, dates, bad channels, references (index_subject.cpp) ---
  void SeeDate(int32_t i);
  void SeePerson(int32_t i, TPersonFact::TKind kind);
  void SeeBadChannelNames(int32_t i);
  bool InAnnotations();
  void SeeAnnotationTag(int32_t i);
  void SeeEventList(int32_t i);
  void FinishBadNames();
  void FinishReferences();
  void FinishIdentifiers();

  TRecordingIndex& FIndex;
  TTagSource& FSource;
  std::string FShownName;  // the file's name as warnings show it, made once

  struct TWalkState {
    std::vector<int32_t> Open;  // the open blocks, innermost last
    std::vector<TBlockTags> BlockTags;
    // The open blocks of the kinds averages and BEM parts lie in, innermost
    // last: found at once, however deep the blocks nest.
    std::vector<int32_t> OpenEvoked, OpenAspect, OpenBemSurf;
  } FWalk;

  struct TChannelState {
    int32_t HighestScan = 0;
    bool SFreqSeen = false;
    bool SlopesSeen = false;
    bool NameListSeen = false;
    int32_t NameTag = kNoTag;
    std::vector<int32_t> SkipTags;
  } FChannelState;

  struct TAverageState {
    int32_t AveSamples = 0;
    bool PerChannelEnded = false;
    bool SetOpen = false;
    TAverage Set;
  } FAverageState;

  struct TMriState {
    int32_t ImageWidth = 1;
    int32_t ImageHeight = 1;
  } FMriState;

  struct TSubjectState {
    std::vector<int32_t> BadNameTags;
    int32_t AnnotationBlock = -1;  // the first annotations block
  } FSubjectState;
};

}  // namespace quorvel

#pragma once
// Events of stimulus channels, found as MNE-Python's find_events finds them,
// so that an analysis started from the converted files sees the events it
// would see reading the FIFF file.
//
// The rules, for one channel (each option named as find_events names it):
//  1. Codes. Each sample times the channel's range and calibration (as
//     doubles), truncated toward zero to a 64-bit integer; a value that is
//     not a number or lies beyond +-2^63 becomes -2^63 (numpy's cast on
//     x86-64). Samples of a data skip are 0. uint_cast: codes modulo 2^16.
//     Then every negative code is replaced by its absolute value (-2^63
//     stays -2^63, numpy's abs wraps).
//  2. Steps. A step is a sample whose code differs from the code before it:
//     (sample, code before, code at it). The first sample is never one.
//     When there is at least one step and the last code is not 0, a closing
//     step (last sample + 1, last code, 0) follows. min_duration: with
//     merge = floor(min_duration x sfreq) (less one when that product is
//     whole), a step within merge samples of the next is dropped and the
//     next takes its code before (each from the unmerged steps); steps
//     whose two codes are then equal go too. initial_event: a first code
//     other than 0 adds the step (first sample, 0, first code) in front.
//  3. Mask. mask: both codes of each step ANDed with the mask ('and') or
//     with its complement ('not_and'); steps with equal codes go.
//  4. Onsets and offsets. consecutive='increasing' (the default): an onset
//     is a step up; an offset is an onset or a step to 0, from a code above
//     0. consecutive=True: onsets are steps to a code other than 0, offsets
//     steps from one. consecutive=False: onsets are steps from 0, offsets
//     steps to 0. No onset or no offset: no events. An offset before the
//     first onset is dropped (the first offset only), then an onset after
//     the last offset (the last onset only).
//  5. Output. 'onset': the onset steps. 'step': onsets and offsets in order.
//     'offset': each offset step one sample earlier (the last sample of
//     its event), its codes the code after the step and the code of the
//     onset of the same rank (onsets and offsets must pair up).
//  6. shortest_event (2): events closer than that to the one before count
//     as short; find_events refuses a channel with short events.
// Over several channels (none named: STI101, else STI 014, else every
// stimulus channel not marked bad), the events of all channels together,
// each distinct event once, ordered by sample as numpy's argsort orders
// them (see UniteChannelEvents).
//
// With the default options the events are the steps up, which is what the
// streaming decoder finds while the conversion copies the samples.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel {

// A change of a stimulus channel: the first sample with the new code.
struct TTriggerEvent {
  int64_t Sample = 0;    // in the recording's count (its first sample is the first-sample tag's value)
  int64_t Previous = 0;  // the code before
  int64_t Value = 0;     // the code at it
  friend bool operator==(const TTriggerEvent&, const TTriggerEvent&) = default;
};

// --- codes ---

// A calibrated sample as a code (rule 1).
int64_t TruncateToCode(double calibrated);
// The absolute value of a code, -2^63 kept.
int64_t AbsoluteCode(int64_t code);

// --- which channels ---

struct TStimChannelCandidate {
  std::string_view Name;  // as MNE-Python reads it (the name field up to its first NUL)
  bool Stimulus = false;  // of the stimulus kind (3)
  bool Bad = false;       // named in the bad-channel list
};

// The channels find_events decodes when none is named: STI101, else STI 014,
// else every stimulus channel not marked bad, in channel order. A name held
// by two channels names neither (MNE-Python renumbers both). Empty when
// there is none.
std::vector<size_t> ChooseStimChannels(std::span<const TStimChannelCandidate> channels);

// --- the options, over a whole channel ---

enum class TEventOutput { Onset, Offset, Step };
enum class TConsecutive { Increasing, Any, FromZero };  // 'increasing', True, False
enum class TMaskType { And, NotAnd };

struct TFindEventsOptions {
  TEventOutput Output = TEventOutput::Onset;
  TConsecutive Consecutive = TConsecutive::Increasing;
  double MinDuration = 0;  // seconds
  double SFreq = 1;        // the recording's, for MinDuration
  int64_t ShortestEvent = 2;
  std::optional<int64_t> Mask;
  TMaskType MaskType = TMaskType::And;
  bool UintCast = false;
  bool InitialEvent = false;
};

// Why find_events would refuse a channel.
enum class TChannelRefusal {
  None,
  ShortEvents,    // events closer than shortest_event
  Unpaired,       // 'offset' output whose onsets and offsets do not pair up (numpy's broadcast error)
  NoOffsetLeft,   // the only offset came before the first onset (numpy's index error)
};

struct TChannelEvents {
  std::vector<TTriggerEvent> Events;
  int64_t ShortEvents = 0;  // events closer than shortest_event to the one before
  bool Negative = false;    // a code was negative before its absolute value was taken
  TChannelRefusal Refusal = TChannelRefusal::None;
};

// One channel's events from its codes before rule 1's uint_cast and
// absolute value (TruncateToCode of each calibrated sample, 0 in skips);
// firstSample is the sample number of codes[0].
TChannelEvents FindChannelEvents(std::span<const int64_t> codes, int64_t firstSample,
                                 const TFindEventsOptions& options);

// The union of several channels' events: each distinct event once, by
// sample; events of one sample from different channels in the order numpy
// leaves them (the distinct rows in the order of their bytes, then an
// introsort by sample, which does not keep ties in order).
std::vector<TTriggerEvent> UniteChannelEvents(std::span<const std::vector<TTriggerEvent>> channels);

// The order numpy's default argsort gives 64-bit keys: indexes into keys.
std::vector<size_t> ArgsortLikeNumpy(std::span<const int64_t> keys);

// --- the streaming decoder ---

// A channel to decode: its row in the data buffers and the factor its
// samples are multiplied by (range x calibration, nothing else).
struct TStimChannelInput {
  size_t Row = 0;
  double Calibration = 1;
};

// What the decoder found on one channel, with the default options.
struct TStimChannelTrace {
  size_t Row = 0;
  std::vector<TTriggerEvent> Events;  // the events held (see EventsLeftOut)
  int64_t EventsLeftOut = 0;          // events found beyond the decoder's limit, not held
  // Events one sample after the one before. find_events refuses such a
  // channel; its events are kept all the same (a conversion writes them and
  // says so, naming the file and the channel: nothing is dropped).
  int64_t ShortEvents = 0;
  bool HasSamples = false;
  int64_t FirstCode = 0;              // its first and last codes, absolute values taken
  int64_t LastCode = 0;
  bool Negative = false;              // some code was negative
  int64_t BeyondRange = 0;            // samples not a number or beyond +-2^63 (code -2^63)
  TChannelRefusal Refusal = TChannelRefusal::None;
};

// Decodes the chosen stimulus channels while the samples stream by, holding
// a few numbers per channel and the events, never the samples. Feed it the
// samples of every data buffer in file order, as the file holds them
// (big-endian, the channels of one time point after each other), and the
// samples a data skip leaves out; Finish it after the last. Every event is
// held as soon as its sample is fed, so after each part of the output the
// events of that part are known; only Finish can take back the last one
// (rule 4, for codes of -2^63 alone).
class TTriggerDecoder {
 public:
  // channels: the channels to decode; rows: the channels of a time point;
  // sampleType: the buffers' FIFF data type (16-bit, 32-bit, single or
  // double); firstSample: the sample number of the first time point;
  // eventLimit: the most events held over all channels, the rest counted
  // (a conversion sets it from the input's size, so that what it holds and
  // writes stays within its bounds, and says how many it left out).
  TTriggerDecoder(std::span<const TStimChannelInput> channels, size_t rows, int32_t sampleType, int64_t firstSample,
                  size_t eventLimit);

  // count samples (not time points) in the file's byte order; a time point
  // may be split between two calls.
  void FeedSamples(const uint8_t* bytes, size_t count);
  // Time points missing from the file (a data skip): 0 in every channel.
  // Only between time points. Fed as find_events reads skips: one right
  // after the first-sample tag moves the first sample on instead, and one
  // after the last buffer is not fed.
  void FeedMissing(int64_t timePoints);
  // After the last samples: the closing step and the rules that need the
  // whole channel.
  void Finish();

  // The sample number of the next time point to be fed.
  int64_t NextSample() const { return FFirstSample + FTimePoints; }
  const std::vector<TStimChannelTrace>& Traces() const { return FTraces; }
  // The events of every channel with from <= sample < to, as their union
  // (UniteChannelEvents).
  std::vector<TTriggerEvent> UnitedEvents(int64_t from, int64_t to) const;

 private:
  struct TChannelState {
    double Calibration = 1;
    int64_t Previous = 0;
    bool AnyStep = false;
    // For the onset and offset rules at the end: the first and last of each.
    int64_t Onsets = 0, Offsets = 0;
    int64_t FirstOnset = 0, FirstOffset = 0, LastOnset = 0, LastOffset = 0;
    int64_t LastEventSample = 0, EventBeforeLastSample = 0;
  };
  template <typename TRead>
  void DecodeRow(size_t channel, const uint8_t* bytes, size_t first, size_t count, int64_t sample, TRead read);
  void TakeSample(size_t channel, double value, int64_t sample);
  void TakeCode(size_t channel, int64_t code, int64_t sample);
  void Step(size_t channel, int64_t sample, int64_t previous, int64_t code);
  void Hold(size_t channel, const TTriggerEvent& event);
  void FinishChannel(size_t channel);

  std::vector<TStimChannelTrace> FTraces;
  std::vector<TChannelState> FStates;
  size_t FRows;
  int32_t FSampleType;
  unsigned FWidth;
  int64_t FFirstSample;
  int64_t FTimePoints = 0;  // whole time points fed
  size_t FPhase = 0;        // the row of the next sample within its time point
  size_t FEventLimit;
  size_t FEventsHeld = 0;
  bool FFinished = false;
};

}  // namespace quorvel

// Stimulus-channel events: the rules over a whole channel (for the options),
// the union over channels, and the streaming decoder of the default rules.
#include "convert/trigger_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

#include "fiff/tag_kinds.h"
#include "platform/endian.h"

namespace quorvel {

namespace {

// Rule 1's code for a value that is not a number or lies beyond the int64 range; AbsoluteCode
// leaves it unchanged, and TakeSample counts codes of -2^63 as beyond range.
constexpr int64_t kCodeOfNothing = std::numeric_limits<int64_t>::min();
// The decoder's fixed shortest_event, the same as TFindEventsOptions::ShortestEvent's default;
// Hold and FinishChannel compare gaps between onsets against it.
constexpr int64_t kDefaultShortestEvent = 2;

// --- the rules over a whole channel ---

// Steps of codes, with the closing step to 0 (rule 2).
std::vector<TTriggerEvent> FindSteps(std::span<const int64_t> codes, int64_t firstSample) {
  std::vector<TTriggerEvent> steps;
  // A change at index i is a step at firstSample + i. With firstSample 100 and codes {0,0,5,5},
  // the one step is (102, 0, 5), and the closing step (104, 5, 0) follows because the last code is
  // 5.
  for (size_t i = 1; i < codes.size(); ++i) {
    if (codes[i] != codes[i - 1]) steps.push_back({firstSample + static_cast<int64_t>(i), codes[i - 1], codes[i]});
  }
  // The closing step needs at least one step, so a channel that holds one nonzero code throughout
  // has no steps at all.
  if (!steps.empty() && steps.back().Value != 0) {
    steps.push_back({firstSample + static_cast<int64_t>(codes.size()), steps.back().Value, 0});
  }
  return steps;
}

// min_duration in samples, as the merge distance of rule 2.
int64_t MergeDistance(const TFindEventsOptions& options) {
  // For example, 0.25 s at 40 Hz is exactly 10 samples, so merge is 9; 0.25 s at 42 Hz is 10.5, so
  // merge is 10.
  const double min_samples = options.MinDuration * options.SFreq;
  // The negated test makes NaN, zero and negative products all mean no merging.
  if (!(min_samples > 0)) return 0;
  const double whole = std::floor(min_samples);
  // Products from 9.2e18 up would overflow the cast, so they give the largest int64, which merges
  // every step.
  if (whole >= 9.2e18) return std::numeric_limits<int64_t>::max();
  const auto merge = static_cast<int64_t>(whole);
  return whole == min_samples ? merge - 1 : merge;
}

// Each step within merge samples of the next is dropped, the next taking its
// code before as it was before any merging.
void MergeSteps(std::vector<TTriggerEvent>& steps, int64_t merge) {
  if (merge <= 0 || steps.size() < 2) return;
  std::vector<bool> dropped(steps.size(), false);
  bool any = false;
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    // Every drop is decided from the unmerged gaps before any step changes, and the last step is
    // never dropped.
    dropped[i] = steps[i + 1].Sample - steps[i].Sample <= merge;
    any = any || dropped[i];
  }
  if (!any) return;
  // The codes before are copied first, so each survivor inherits its predecessor's original code.
  // With merge 1, steps (10,0,1),(11,1,2),(20,2,0) become (11,0,2),(20,2,0).
  std::vector<int64_t> before(steps.size());
  for (size_t i = 0; i < steps.size(); ++i) before[i] = steps[i].Previous;
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    if (dropped[i]) steps[i + 1].Previous = before[i];
  }
  std::vector<TTriggerEvent> kept;
  for (size_t i = 0; i < steps.size(); ++i) {
    // A survivor whose inherited code equals its own is no longer a change, so it goes.
    if (!dropped[i] && steps[i].Previous != steps[i].Value) kept.push_back(steps[i]);
  }
  steps = std::move(kept);
}

// With no mask, this only erases steps that are already equal. With NotAnd the mask is
// complemented, so mask 1 turns a step 1→0 into 0→0, which is erased.
void MaskSteps(std::vector<TTriggerEvent>& steps, const TFindEventsOptions& options) {
  if (steps.empty()) return;
  if (options.Mask) {
    const int64_t mask = options.MaskType == TMaskType::NotAnd ? ~*options.Mask : *options.Mask;
    for (TTriggerEvent& s : steps) {
      s.Previous &= mask;
      s.Value &= mask;
    }
  }
  std::erase_if(steps, [](const TTriggerEvent& s) { return s.Previous == s.Value; });
}

// Under Increasing, a step 0→5 is only an onset, 3→5 is both an onset and an offset, 5→0 is only
// an offset, and 5→3 is neither.
bool IsOnset(const TTriggerEvent& s, TConsecutive consecutive) {
  switch (consecutive) {
    case TConsecutive::Increasing: return s.Value > s.Previous;
    case TConsecutive::Any: return s.Value > 0;
    case TConsecutive::FromZero: return s.Previous == 0;
  }
  // Reached only for a value outside the enum.
  return false;
}

bool IsOffset(const TTriggerEvent& s, TConsecutive consecutive) {
  switch (consecutive) {
    case TConsecutive::Increasing: return (s.Value > s.Previous || s.Value == 0) && s.Previous > 0;
    case TConsecutive::Any: return s.Previous > 0;
    case TConsecutive::FromZero: return s.Value == 0;
  }
  return false;
}

// Compares each output event with the one before it, so zero or one event gives 0.
int64_t CountShort(const std::vector<TTriggerEvent>& events, int64_t shortest) {
  int64_t n = 0;
  for (size_t i = 1; i < events.size(); ++i) n += events[i].Sample - events[i - 1].Sample < shortest;
  return n;
}

// Rules 4 and 5 over the steps left.
void PickEvents(const std::vector<TTriggerEvent>& steps, const TFindEventsOptions& options, TChannelEvents& found) {
  // Both lists hold step indexes in increasing order, so set_union below merges them and keeps a
  // step that is both only once.
  std::vector<size_t> onsets, offsets;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (IsOnset(steps[i], options.Consecutive)) onsets.push_back(i);
    if (IsOffset(steps[i], options.Consecutive)) offsets.push_back(i);
  }
  if (onsets.empty() || offsets.empty()) return;
  // Only the first offset is tested, and it is dropped if it precedes the first onset.
  if (onsets.front() > offsets.front()) offsets.erase(offsets.begin());
  if (offsets.empty()) {
    found.Refusal = TChannelRefusal::NoOffsetLeft;
    return;
  }
  // Only the last onset is tested against the last offset left.
  if (!onsets.empty() && onsets.back() > offsets.back()) onsets.pop_back();
  switch (options.Output) {
    case TEventOutput::Onset:
      for (const size_t i : onsets) found.Events.push_back(steps[i]);
      break;
    case TEventOutput::Step: {
      std::vector<size_t> both;
      std::set_union(onsets.begin(), onsets.end(), offsets.begin(), offsets.end(), std::back_inserter(both));
      for (const size_t i : both) found.Events.push_back(steps[i]);
      break;
    }
    case TEventOutput::Offset:
      // One onset pairs with every offset (numpy broadcasts it); otherwise
      // the counts must agree.
      if (onsets.size() != offsets.size() && onsets.size() != 1) {
        found.Refusal = TChannelRefusal::Unpaired;
        return;
      }
      for (size_t j = 0; j < offsets.size(); ++j) {
        const TTriggerEvent& off = steps[offsets[j]];
        // Onset (10,0,4) with offset (15,4,0) gives (14, 0, 4): one sample earlier, the code after
        // the step, then the onset's code.
        found.Events.push_back({off.Sample - 1, off.Value, steps[onsets[onsets.size() == 1 ? 0 : j]].Value});
      }
      break;
  }
}

// The order of the bytes of a row of three little-endian 64-bit integers,
// which is how numpy orders rows it compares as raw bytes.
bool RowBytesBefore(const TTriggerEvent& a, const TTriggerEvent& b) {
  // std::array's < compares the bytes as unsigned values from the front, so the low byte of Sample
  // decides first: Sample 256 sorts before Sample 1.
  const auto bytes = [](const TTriggerEvent& e) {
    std::array<uint8_t, 24> row;
    StoreLE64(row.data(), static_cast<uint64_t>(e.Sample));
    StoreLE64(row.data() + 8, static_cast<uint64_t>(e.Previous));
    StoreLE64(row.data() + 16, static_cast<uint64_t>(e.Value));
    return row;
  };
  return bytes(a) < bytes(b);
}

// numpy's heap sort of order[lo..hi] by key, its fallback when an introsort
// partition goes too deep.
void HeapSortLikeNumpy(std::span<const int64_t> keys, std::vector<size_t>& order, ptrdiff_t lo, ptrdiff_t hi) {
  // a points one before order[lo], so the heap uses 1-based indexes, and the children of i are 2i
  // and 2i+1.
  size_t* a = order.data() + lo - 1;  // a[1..n]
  ptrdiff_t n = hi - lo + 1;
  // The larger child moves up until moving is not smaller than it, so on equal keys the descent
  // stops.
  const auto sift = [&](ptrdiff_t i, ptrdiff_t size, size_t moving) {
    for (ptrdiff_t j = 2 * i; j <= size;) {
      if (j < size && keys[a[j]] < keys[a[j + 1]]) ++j;
      if (!(keys[moving] < keys[a[j]])) break;
      a[i] = a[j];
      i = j;
      j += j;
    }
    a[i] = moving;
  };
  // The loop builds a max-heap from the middle down, and the while loop then swaps the root to the
  // end, which leaves the segment ascending.
  for (ptrdiff_t l = n / 2; l > 0; --l) sift(l, n, a[l]);
  while (n > 1) {
    const size_t moving = a[n];
    a[n] = a[1];
    --n;
    sift(1, n, moving);
  }
}

// floor(log2 n) for n > 0, and 0 for 0 or 1; for example, 20 gives 4.
int MostSignificantBit(size_t n) {
  int bit = 0;
  while (n >>= 1) ++bit;
  return bit;
}

}  // namespace

// The cast truncates toward zero, so 3.9 gives 3 and -3.9 gives -3; the range test keeps the cast
// defined.
int64_t TruncateToCode(double calibrated) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (std::isnan(calibrated) || calibrated >= kLimit || calibrated < -kLimit) return kCodeOfNothing;
  return static_cast<int64_t>(calibrated);
}

int64_t AbsoluteCode(int64_t code) {
  // Negating through uint64 avoids signed overflow; -2^63 wraps to 2^63, which converts back to
  // -2^63.
  return code < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(code)) : code;
}

std::vector<size_t> ChooseStimChannels(std::span<const TStimChannelCandidate> channels) {
  // Gives the single index holding the name: a second match gives nullopt, and no match leaves
  // found empty.
  const auto only = [&](std::string_view name) -> std::optional<size_t> {
    std::optional<size_t> found;
    for (size_t k = 0; k < channels.size(); ++k) {
      if (channels[k].Name != name) continue;
      if (found) return std::nullopt;
      found = k;
    }
    return found;
  };
  // STI101 comes before STI 014, and each counts only when exactly one channel holds it; otherwise
  // the search falls through to the stimulus channels.
  for (const std::string_view name : {std::string_view("STI101"), std::string_view("STI 014")}) {
    if (const auto k = only(name)) return {*k};
  }
  std::vector<size_t> chosen;
  for (size_t k = 0; k < channels.size(); ++k) {
    if (channels[k].Stimulus && !channels[k].Bad) chosen.push_back(k);
  }
  return chosen;
}

TChannelEvents FindChannelEvents(std::span<const int64_t> codes, int64_t firstSample,
                                 const TFindEventsOptions& options) {
  TChannelEvents found;
  if (codes.empty()) return found;
  // The codes are copied because uint_cast and the absolute value rewrite them.
  std::vector<int64_t> data(codes.begin(), codes.end());
  for (int64_t& c : data) {
    // Going through uint64 and uint16 keeps the low 16 bits, so -1 becomes 65535 and cannot be
    // negative afterwards.
    if (options.UintCast) c = static_cast<int64_t>(static_cast<uint16_t>(static_cast<uint64_t>(c)));
    found.Negative = found.Negative || c < 0;
  }
  for (int64_t& c : data) c = AbsoluteCode(c);
  std::vector<TTriggerEvent> steps = FindSteps(data, firstSample);
  // Merging comes before the initial_event step and before masking, in rule 2's order.
  MergeSteps(steps, MergeDistance(options));
  if (options.InitialEvent && data.front() != 0) steps.insert(steps.begin(), {firstSample, 0, data.front()});
  MaskSteps(steps, options);
  PickEvents(steps, options, found);
  // A refused channel returns no events, even ones PickEvents had pushed.
  if (found.Refusal != TChannelRefusal::None) {
    found.Events.clear();
    return found;
  }
  // Short events are counted over the output; the events are kept and the refusal is only
  // reported.
  found.ShortEvents = CountShort(found.Events, options.ShortestEvent);
  if (found.ShortEvents > 0) found.Refusal = TChannelRefusal::ShortEvents;
  return found;
}

// An introsort of indexes: median-of-three quicksort with a depth budget, heap sort for segments
// that exhaust it, and insertion sort for segments of 16 or fewer keys.
std::vector<size_t> ArgsortLikeNumpy(std::span<const int64_t> keys) {
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), size_t{0});
  if (keys.size() < 2) return order;
  constexpr ptrdiff_t kSmall = 15;  // segments this short are sorted by insertion
  struct TSegment {
    ptrdiff_t Lo, Hi;
    int Depth;
  };
  std::vector<TSegment> pending;
  const auto key = [&](ptrdiff_t at) { return keys[order[static_cast<size_t>(at)]]; };
  const auto swap = [&](ptrdiff_t a, ptrdiff_t b) { std::swap(order[static_cast<size_t>(a)], order[static_cast<size_t>(b)]); };
  ptrdiff_t lo = 0, hi = static_cast<ptrdiff_t>(keys.size()) - 1;
  // For 1000 keys floor(log2) is 9, so 18 partitions may nest before a segment turns to heap sort.
  int depth = 2 * MostSignificantBit(keys.size());
  for (;;) {
    if (depth < 0) {
      HeapSortLikeNumpy(keys, order, lo, hi);
    } else {
      while (hi - lo > kSmall) {
        const ptrdiff_t mid = lo + ((hi - lo) >> 1);
        // The three swaps order lo, mid and hi, so key(lo) <= pivot <= key(hi), and these bound
        // the scans below.
        if (key(mid) < key(lo)) swap(mid, lo);
        if (key(hi) < key(mid)) swap(hi, mid);
        if (key(mid) < key(lo)) swap(mid, lo);
        const int64_t pivot = key(mid);
        ptrdiff_t i = lo, j = hi - 1;
        // The pivot is parked at hi-1, so the scans cover lo+1 through hi-2.
        swap(mid, j);
        for (;;) {
          do ++i; while (key(i) < pivot);
          do --j; while (pivot < key(j));
          if (i >= j) break;
          swap(i, j);
        }
        // The pivot goes to i, its final place, and both sides exclude it.
        swap(i, hi - 1);
        // The larger side waits; the smaller goes on.
        --depth;
        if (i - lo < hi - i) {
          pending.push_back({i + 1, hi, depth});
          hi = i - 1;
        } else {
          pending.push_back({lo, i - 1, depth});
          lo = i + 1;
        }
      }
      // The shift uses strict less-than, so equal keys keep their present order within this pass.
      for (ptrdiff_t i = lo + 1; i <= hi; ++i) {
        const size_t moving = order[static_cast<size_t>(i)];
        ptrdiff_t j = i;
        for (; j > lo && keys[moving] < key(j - 1); --j) order[static_cast<size_t>(j)] = order[static_cast<size_t>(j - 1)];
        order[static_cast<size_t>(j)] = moving;
      }
    }
    // Segments are taken last-in first-out, each with its own depth.
    if (pending.empty()) break;
    lo = pending.back().Lo;
    hi = pending.back().Hi;
    depth = pending.back().Depth;
    pending.pop_back();
  }
  return order;
}

std::vector<TTriggerEvent> UniteChannelEvents(std::span<const std::vector<TTriggerEvent>> channels) {
  std::vector<TTriggerEvent> rows;
  for (const std::vector<TTriggerEvent>& events : channels) rows.insert(rows.end(), events.begin(), events.end());
  // Equal rows end up adjacent after the byte sort, so unique leaves each distinct event once.
  // Ties in sample then follow this byte order into the argsort.
  std::stable_sort(rows.begin(), rows.end(), RowBytesBefore);
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<int64_t> samples(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) samples[i] = rows[i].Sample;
  std::vector<TTriggerEvent> united;
  united.reserve(rows.size());
  for (const size_t i : ArgsortLikeNumpy(samples)) united.push_back(rows[i]);
  return united;
}

// --- the streaming decoder ---

TTriggerDecoder::TTriggerDecoder(std::span<const TStimChannelInput> channels, size_t rows, int32_t sampleType,
                                 int64_t firstSample, size_t eventLimit)
    : FRows(rows), FSampleType(sampleType), FFirstSample(firstSample), FEventLimit(eventLimit) {
  // A zero row count would make FeedSamples divide by zero.
  if (rows == 0) throw std::invalid_argument("stimulus channels in time points of no channels");
  switch (sampleType) {
    // DauPack16 is read as a signed 16-bit value, like Short, by FeedSamples' default case.
    case fifftype::Short: case fifftype::DauPack16: FWidth = 2; break;
    case fifftype::Int: case fifftype::Float: FWidth = 4; break;
    case fifftype::Double: FWidth = 8; break;
    default: throw std::invalid_argument("stimulus channels in samples of data type " + std::to_string(sampleType));
  }
  for (const TStimChannelInput& c : channels) {
    // Checking the rows keeps each channel's offset within one time point.
    if (c.Row >= rows) throw std::invalid_argument("a stimulus channel beyond the channels of a time point");
    // Traces and states grow together, one of each per channel at the same index.
    FTraces.emplace_back().Row = c.Row;
    FStates.emplace_back().Calibration = c.Calibration;
  }
}

template <typename TRead>
void TTriggerDecoder::DecodeRow(size_t channel, const uint8_t* bytes, size_t first, size_t count, int64_t sample,
                                TRead read) {
  // i steps through one row's samples, which are FRows apart in the interleaved bytes, and sample
  // rises by one per time point.
  for (size_t i = first; i < count; i += FRows, ++sample) TakeSample(channel, read(bytes + i * FWidth), sample);
}

void TTriggerDecoder::FeedSamples(const uint8_t* bytes, size_t count) {
  if (FFinished) throw std::logic_error("samples fed after the end");
  for (size_t k = 0; k < FTraces.size(); ++k) {
    const size_t row = FTraces[k].Row;
    // The first sample of this row in the bytes, and its time point.
    const size_t first = row >= FPhase ? row - FPhase : row + FRows - FPhase;
    // Rows at or after FPhase belong to the time point in progress, and earlier rows start the
    // next one.
    const int64_t sample = NextSample() + (row >= FPhase ? 0 : 1);
    switch (FSampleType) {
      case fifftype::Int:
        DecodeRow(k, bytes, first, count, sample,
                  [](const uint8_t* p) { return static_cast<double>(static_cast<int32_t>(LoadBE32(p))); });
        break;
      case fifftype::Float:
        DecodeRow(k, bytes, first, count, sample, [](const uint8_t* p) { return static_cast<double>(LoadBEFloat(p)); });
        break;
      case fifftype::Double:
        DecodeRow(k, bytes, first, count, sample, [](const uint8_t* p) {
          const uint64_t bits = LoadBE64(p);
          double v;
          std::memcpy(&v, &bits, sizeof v);
          return v;
        });
        break;
      default:
        DecodeRow(k, bytes, first, count, sample,
                  [](const uint8_t* p) { return static_cast<double>(static_cast<int16_t>(LoadBE16(p))); });
        break;
    }
  }
  // With 4 rows, FPhase 2 and 7 samples, (2+7)/4 = 2 time points are completed and FPhase becomes
  // 1.
  FTimePoints += static_cast<int64_t>((FPhase + count) / FRows);
  FPhase = (FPhase + count) % FRows;
}

void TTriggerDecoder::FeedMissing(int64_t timePoints) {
  if (FFinished) throw std::logic_error("samples fed after the end");
  // Only at a time point boundary does every row's next sample fall at NextSample.
  if (FPhase != 0) throw std::logic_error("a data skip within a time point");
  if (timePoints <= 0) return;
  // Zeros: the first of them may be a step, the rest are not.
  for (size_t k = 0; k < FTraces.size(); ++k) TakeCode(k, 0, NextSample());
  FTimePoints += timePoints;
}

void TTriggerDecoder::TakeSample(size_t channel, double value, int64_t sample) {
  // The raw reading times the channel's factor is rule 1's calibrated value.
  const double calibrated = value * FStates[channel].Calibration;
  const int64_t code = TruncateToCode(calibrated);
  TStimChannelTrace& trace = FTraces[channel];
  if (code < 0) {
    trace.Negative = true;
    // Only codes of -2^63 count as beyond range, not every negative code.
    trace.BeyondRange += code == kCodeOfNothing;
  }
  TakeCode(channel, AbsoluteCode(code), sample);
}

void TTriggerDecoder::TakeCode(size_t channel, int64_t code, int64_t sample) {
  TStimChannelTrace& trace = FTraces[channel];
  // The first code makes no step under rule 2; it is kept as FirstCode.
  if (!trace.HasSamples) {
    trace.HasSamples = true;
    trace.FirstCode = code;
  } else if (code != trace.LastCode) {
    Step(channel, sample, trace.LastCode, code);
  }
  trace.LastCode = code;
}

// Only the default 'increasing' rules apply here. Counts and first and last samples are kept for
// both kinds, but only onsets become events.
void TTriggerDecoder::Step(size_t channel, int64_t sample, int64_t previous, int64_t code) {
  TChannelState& state = FStates[channel];
  state.AnyStep = true;
  const TTriggerEvent step{sample, previous, code};
  if (IsOffset(step, TConsecutive::Increasing)) {
    // The post-increment records FirstOffset on the first offset only.
    if (state.Offsets++ == 0) state.FirstOffset = sample;
    state.LastOffset = sample;
  }
  if (!IsOnset(step, TConsecutive::Increasing)) return;
  if (state.Onsets++ == 0) state.FirstOnset = sample;
  state.LastOnset = sample;
  Hold(channel, step);
}

void TTriggerDecoder::Hold(size_t channel, const TTriggerEvent& event) {
  TStimChannelTrace& trace = FTraces[channel];
  TChannelState& state = FStates[channel];
  // The gap is measured from the previous onset, the event before it in 'onset' output; the first
  // onset has none.
  if (state.Onsets > 1 && event.Sample - state.LastEventSample < kDefaultShortestEvent) ++trace.ShortEvents;
  state.EventBeforeLastSample = state.LastEventSample;
  state.LastEventSample = event.Sample;
  // FEventsHeld is shared by all channels, so once the limit is reached every later event of any
  // channel is only counted.
  if (FEventsHeld < FEventLimit) {
    trace.Events.push_back(event);
    ++FEventsHeld;
  } else {
    ++trace.EventsLeftOut;
  }
}

void TTriggerDecoder::Finish() {
  // Repeated calls do nothing, so the closing step is added once.
  if (FFinished) return;
  FFinished = true;
  for (size_t k = 0; k < FTraces.size(); ++k) FinishChannel(k);
}

// Rules 2 and 4 at the end of the channel. Without codes of -2^63 every
// onset has an offset after it, so nothing here changes the events held.
void TTriggerDecoder::FinishChannel(size_t channel) {
  TStimChannelTrace& trace = FTraces[channel];
  TChannelState& state = FStates[channel];
  if (!trace.HasSamples) return;
  // NextSample is one past the last time point fed, which is rule 2's last sample + 1.
  if (state.AnyStep && trace.LastCode != 0) Step(channel, NextSample(), trace.LastCode, 0);
  // Undoes the last Hold: its short count when that gap was short, and its slot, from the left-out
  // count when it was not held.
  const auto drop_last = [&] {
    if (state.Onsets > 1 && state.LastEventSample - state.EventBeforeLastSample < kDefaultShortestEvent) {
      --trace.ShortEvents;
    }
    if (trace.EventsLeftOut > 0) {
      --trace.EventsLeftOut;
    } else {
      trace.Events.pop_back();
      --FEventsHeld;
    }
  };
  // With no onset or no offset, the channel's events all go and the shared held count shrinks to
  // match.
  if (state.Onsets == 0 || state.Offsets == 0) {
    FEventsHeld -= trace.Events.size();
    trace.Events.clear();
    trace.EventsLeftOut = 0;
    trace.ShortEvents = 0;
    return;
  }
  // find_events fails when it drops the only offset; the onset after it
  // goes all the same (the closing step's, past the last sample).
  const int64_t offsets_left = state.Offsets - (state.FirstOnset > state.FirstOffset ? 1 : 0);
  if (offsets_left == 0) trace.Refusal = TChannelRefusal::NoOffsetLeft;
  // An onset after the last offset goes even when the channel is refused.
  if (state.LastOnset > state.LastOffset) drop_last();
  if (offsets_left == 0) return;
  // Short events are judged only when offsets are left, so a NoOffsetLeft refusal stays.
  if (trace.ShortEvents > 0) trace.Refusal = TChannelRefusal::ShortEvents;
}

// The range is half-open, so an event at to belongs to the next range.
std::vector<TTriggerEvent> TTriggerDecoder::UnitedEvents(int64_t from, int64_t to) const {
  std::vector<std::vector<TTriggerEvent>> channels;
  for (const TStimChannelTrace& trace : FTraces) {
    std::vector<TTriggerEvent>& events = channels.emplace_back();
    for (const TTriggerEvent& e : trace.Events) {
      if (e.Sample >= from && e.Sample < to) events.push_back(e);
    }
  }
  return UniteChannelEvents(channels);
}

}  // namespace quorvel

// Stimulus-channel events: the rules on small channels whose events
// MNE-Python's documentation spells out, the choice of channels, and the
// streaming decoder against the whole-channel rules however the samples are
// handed over. trigger_events_mne_test.py holds both against find_events
// itself on real files.
#include "convert/trigger_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "fiff/tag_kinds.h"

namespace quorvel {
namespace {

using TEvents = std::vector<TTriggerEvent>;
constexpr int64_t kNothing = std::numeric_limits<int64_t>::min();

TEST(TriggerCodes, CalibratedSamplesTruncateTowardZeroAndWhatIsNoNumberIsTheLowestCode) {
  const double inf = std::numeric_limits<double>::infinity();
  // 9223372036854775808.0 is 2^63, one past the int64 maximum, and -2^63 equals kNothing itself,
  // so both map to kNothing; -0.5 truncates to 0, not to -1.
  const std::vector<std::pair<double, int64_t>> cases = {
      {2.9, 2}, {-2.9, -2}, {4.999999, 4}, {0.0, 0}, {-0.5, 0}, {9.2e18, 9200000000000000000},
      {std::nan(""), kNothing}, {inf, kNothing}, {-inf, kNothing}, {9223372036854775808.0, kNothing},
      {-9223372036854775808.0, kNothing}, {-1e300, kNothing}};
  for (const auto& [value, code] : cases) EXPECT_EQ(TruncateToCode(value), code) << value;
  EXPECT_EQ(AbsoluteCode(-7), 7);
  EXPECT_EQ(AbsoluteCode(kNothing), kNothing);
}

TEST(TriggerChannels, CombinedChannelFirstThenTheOlderOneThenEveryGoodStimulusChannel) {
  struct TCase {
    std::vector<TStimChannelCandidate> Channels;
    std::vector<size_t> Chosen;
  };
  // Each candidate is a name, whether it is a stimulus channel and whether it is bad: STI101 wins
  // over STI 014 when both are present, and a bad STI 014 is still taken because it is chosen by
  // name. With neither name usable, every good stimulus channel is taken, which skips the bad STI
  // 002 and the MISC channel.
  const std::vector<TCase> cases = {
      {{{"STI 014", true, false}, {"STI101", true, false}}, {1}},
      {{{"STI 001", true, false}, {"STI 014", true, true}}, {1}},  // named, so bad or not
      {{{"STI 001", true, false}, {"STI 002", true, true}, {"MISC", false, false}, {"STI 003", true, false}}, {0, 3}},
      // a name held twice names neither channel
      {{{"STI101", true, false}, {"STI101", true, false}, {"STI 014", true, false}}, {2}},
      {{{"STI 014", true, false}, {"STI 014", true, false}}, {0, 1}},
      {{{"EEG 001", false, false}}, {}},
      {{}, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(ChooseStimChannels(c.Channels), c.Chosen);
}

// The examples of find_events' documentation: codes 0, 32, 32, 33, 32, 0 at
// 1000 Hz.
TEST(TriggerRules, TheDocumentedExamplesOfEachOption) {
  const std::vector<int64_t> codes = {0, 32, 32, 33, 32, 0};
  struct TCase {
    TFindEventsOptions Options;
    TEvents Events;
  };
  const auto opts = [](TConsecutive c, TEventOutput o, double minDuration = 0) {
    TFindEventsOptions f;
    f.Consecutive = c;
    f.Output = o;
    f.MinDuration = minDuration;
    f.SFreq = 1000;
    return f;
  };
  using C = TConsecutive;
  using O = TEventOutput;
  // With MinDuration 0.002 at 1000 Hz an event must last two samples: the 32 at sample 1 holds
  // through sample 2, while the 33 at sample 3 and the 32 at sample 4 last one sample each and are
  // dropped.
  const std::vector<TCase> cases = {
      {opts(C::Increasing, O::Onset), {{1, 0, 32}, {3, 32, 33}}},
      {opts(C::FromZero, O::Onset), {{1, 0, 32}}},
      {opts(C::Any, O::Onset), {{1, 0, 32}, {3, 32, 33}, {4, 33, 32}}},
      {opts(C::Any, O::Offset), {{2, 33, 32}, {3, 32, 33}, {4, 0, 32}}},
      {opts(C::Any, O::Step), {{1, 0, 32}, {3, 32, 33}, {4, 33, 32}, {5, 32, 0}}},
      {opts(C::Any, O::Onset, 0.002), {{1, 0, 32}}},
  };
  for (const TCase& c : cases) {
    TFindEventsOptions options = c.Options;
    options.ShortestEvent = 1;
    EXPECT_EQ(FindChannelEvents(codes, 0, options).Events, c.Events);
  }
}

TEST(TriggerRules, MasksCastsAndTheFirstSample) {
  TFindEventsOptions options;
  const std::vector<int64_t> codes = {7, 7, 0, 0, 7, 7, 0, 0, -32763, -32763, 0, 0};
  // 7 & 5 = 5, 7 & ~5 = 2; -32763 as 16 bits unsigned is 32773, else 32763
  options.Mask = 5;
  // First sample 100 shifts the onsets at indices 4 and 8 to 104 and 108. The negative code enters
  // the mask by its absolute value, so 32763 & 5 = 1.
  EXPECT_EQ(FindChannelEvents(codes, 100, options).Events, (TEvents{{104, 0, 5}, {108, 0, 32763 & 5}}));
  options.MaskType = TMaskType::NotAnd;
  EXPECT_EQ(FindChannelEvents(codes, 100, options).Events, (TEvents{{104, 0, 2}, {108, 0, 32763 & ~int64_t{5}}}));
  options = {};
  options.UintCast = true;
  // As 16 bits unsigned, -32763 reads 65536 - 32763 = 32773, and no negative code remains.
  const TChannelEvents cast = FindChannelEvents(codes, 100, options);
  EXPECT_EQ(cast.Events, (TEvents{{104, 0, 7}, {108, 0, 32773}}));
  EXPECT_FALSE(cast.Negative);
  options = {};
  options.InitialEvent = true;
  // The code 7 already present at index 0 becomes an event at sample 100 only when InitialEvent is
  // set.
  const TChannelEvents found = FindChannelEvents(codes, 100, options);
  EXPECT_EQ(found.Events, (TEvents{{100, 0, 7}, {104, 0, 7}, {108, 0, 32763}}));
  EXPECT_TRUE(found.Negative);
}

TEST(TriggerRules, RefusalsAsFindEventsRaisesThem) {
  TFindEventsOptions options;
  // The code 1 at index 1 lasts one sample, so it counts as the one short event. The channel is
  // refused, yet both events stay reported.
  const TChannelEvents stairs = FindChannelEvents(std::vector<int64_t>{0, 1, 2, 2, 0, 0}, 0, options);
  EXPECT_EQ(stairs.Refusal, TChannelRefusal::ShortEvents);
  EXPECT_EQ(stairs.ShortEvents, 1);
  EXPECT_EQ(stairs.Events, (TEvents{{1, 0, 1}, {2, 1, 2}}));
  // Two onsets, one offset: nothing to pair the offsets with.
  options.Output = TEventOutput::Offset;
  options.Consecutive = TConsecutive::Any;
  EXPECT_EQ(FindChannelEvents(std::vector<int64_t>{5, 3, 3, 0, 0, 4, 4, 0, 2, 2, 0}, 0, options).Refusal,
            TChannelRefusal::Unpaired);
  // The only offset comes before the first onset and is dropped.
  EXPECT_EQ(FindChannelEvents(std::vector<int64_t>{5, 0, 0, kNothing}, 0, {}).Refusal, TChannelRefusal::NoOffsetLeft);
}

// Samples of rows channels, time point after time point, as a file holds
// them (big-endian 16-bit).
std::vector<uint8_t> BigEndianShorts(const std::vector<std::vector<int64_t>>& rows) {
  // Time point t holds every row's value in turn, high byte first, each truncated to 16 bits.
  // Every row must be at least as long as rows[0], which must exist.
  std::vector<uint8_t> bytes;
  for (size_t t = 0; t < rows[0].size(); ++t) {
    for (const auto& row : rows) {
      const auto v = static_cast<uint16_t>(static_cast<int16_t>(row[t]));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
      bytes.push_back(static_cast<uint8_t>(v));
    }
  }
  return bytes;
}

TEST(TriggerDecoder, StreamedEventsAreTheWholeChannelsEventsHoweverTheSamplesArrive) {
  // A fixed seed makes each of the 40 trials repeat exactly.
  std::mt19937 random(11);
  const size_t rows = 5;
  // Rows 1 and 4 of 5. At calibration 0.5, a raw 3 becomes 1.5 and gives code 1, and a raw -1
  // gives code 0.
  const std::vector<TStimChannelInput> chosen = {{1, 1.0}, {4, 0.5}};
  for (int trial = 0; trial < 40; ++trial) {
    // Three stretches of samples with skips between them; codes with steps
    // up, down, to and from 0, negative ones, a code at the first sample.
    std::vector<std::vector<std::vector<int64_t>>> stretches(3, std::vector<std::vector<int64_t>>(rows));
    const int64_t skip = trial % 3;
    for (auto& stretch : stretches) {
      const size_t n = 1 + random() % 60;
      for (auto& row : stretch) {
        int64_t code = static_cast<int64_t>(random() % 4);
        for (size_t t = 0; t < n; ++t) {
          // Codes range over -2..4, so steps to and from 0 and negative codes all occur.
          if (random() % 4 == 0) code = static_cast<int64_t>(random() % 7) - 2;
          row.push_back(code);
        }
      }
    }
    // The first sample is 1000, and the event limit of 1 << 20 is far above what 40 trials can
    // produce, so nothing is left out.
    TTriggerDecoder decoder(chosen, rows, fifftype::Short, 1000, 1 << 20);
    std::vector<std::vector<int64_t>> whole(chosen.size());
    for (size_t s = 0; s < stretches.size(); ++s) {
      if (s > 0) {
        // The whole-channel reference counts each skipped time point as a zero code, as the
        // decoder's trace is expected to.
        decoder.FeedMissing(skip);
        for (auto& w : whole) w.insert(w.end(), static_cast<size_t>(skip), 0);
      }
      const std::vector<uint8_t> bytes = BigEndianShorts(stretches[s]);
      for (size_t at = 0; at < bytes.size() / 2;) {
        // The pieces count 16-bit values, not time points, so a piece of 1 to 13 values usually
        // ends partway through a five-row time point.
        const size_t n = std::min<size_t>(1 + random() % 13, bytes.size() / 2 - at);
        decoder.FeedSamples(bytes.data() + 2 * at, n);
        at += n;
      }
      for (size_t k = 0; k < chosen.size(); ++k) {
        for (const int64_t v : stretches[s][chosen[k].Row]) {
          whole[k].push_back(TruncateToCode(static_cast<double>(v) * chosen[k].Calibration));
        }
      }
    }
    decoder.Finish();
    // One past the last time point: the 1000 first sample plus every fed and skipped time point.
    EXPECT_EQ(decoder.NextSample(), 1000 + static_cast<int64_t>(whole[0].size()));
    std::vector<TEvents> per_channel;
    for (size_t k = 0; k < chosen.size(); ++k) {
      TFindEventsOptions options;
      options.ShortestEvent = 1;
      const TChannelEvents found = FindChannelEvents(whole[k], 1000, options);
      const TStimChannelTrace& trace = decoder.Traces()[k];
      EXPECT_EQ(trace.Events, found.Events) << "trial " << trial << " channel " << k;
      // The trace's short-event count matches a search with a two-sample shortest event, even
      // though its events match the one-sample search above.
      options.ShortestEvent = 2;
      EXPECT_EQ(trace.ShortEvents, FindChannelEvents(whole[k], 1000, options).ShortEvents);
      EXPECT_EQ(trace.FirstCode, AbsoluteCode(whole[k].front()));
      EXPECT_EQ(trace.LastCode, AbsoluteCode(whole[k].back()));
      EXPECT_EQ(trace.Negative, found.Negative);
      per_channel.push_back(found.Events);
    }
    // Over the whole int64 range, the decoder's united events equal the events of its channels
    // merged by UniteChannelEvents.
    EXPECT_EQ(decoder.UnitedEvents(INT64_MIN, INT64_MAX), UniteChannelEvents(per_channel));
  }
}

TEST(TriggerDecoder, EventsBeyondItsLimitAreCountedNotHeld) {
  const std::vector<TStimChannelInput> chosen = {{0, 1.0}};
  // With the limit at 2, the trace holds only the first two onsets.
  TTriggerDecoder decoder(chosen, 1, fifftype::Short, 0, 2);
  const std::vector<uint8_t> bytes = BigEndianShorts({{0, 1, 0, 2, 0, 3, 0, 4, 0}});
  decoder.FeedSamples(bytes.data(), 9);
  decoder.Finish();
  EXPECT_EQ(decoder.Traces()[0].Events, (TEvents{{1, 0, 1}, {3, 0, 2}}));
  // The onsets of codes 3 and 4 at samples 5 and 7 are counted but not held.
  EXPECT_EQ(decoder.Traces()[0].EventsLeftOut, 2);
  // The range 2 to 4 excludes the event at sample 1 and keeps only the one at sample 3.
  EXPECT_EQ(decoder.UnitedEvents(2, 4), (TEvents{{3, 0, 2}}));
}

TEST(TriggerDecoder, MisuseIsRefused) {
  const std::vector<TStimChannelInput> chosen = {{1, 1.0}};
  EXPECT_THROW(TTriggerDecoder(chosen, 1, fifftype::Short, 0, 10), std::invalid_argument);
  EXPECT_THROW(TTriggerDecoder(chosen, 2, 7, 0, 10), std::invalid_argument);
  TTriggerDecoder decoder(chosen, 2, fifftype::Short, 0, 10);
  const uint8_t sample[2] = {0, 1};
  decoder.FeedSamples(sample, 1);
  // The single value fed fills only half of a two-row time point, so the skip is refused.
  EXPECT_THROW(decoder.FeedMissing(3), std::logic_error);
}

}  // namespace
}  // namespace quorvel

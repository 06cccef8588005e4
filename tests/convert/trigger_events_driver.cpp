// Runs the stimulus-channel decoder over a FIFF file as the conversion
// streams it, and the rules with options over the whole channels, and prints
// both as JSON for trigger_events_mne_test.py to hold against MNE-Python.
//
//   trigger_events_driver [--piece N] [--stim NAME,...] [OPTION...] FILE.fif
//   trigger_events_driver --argsort < KEYS      numpy-like argsort of integers
//
// Options as find_events names them: --output onset|offset|step,
// --consecutive increasing|true|false, --min-duration SECONDS,
// --shortest-event N, --mask M, --mask-type and|not_and, --uint-cast,
// --initial-event.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "convert/trigger_events.h"
#include "fiff/fiff.h"
#include "fiff/recording_index.h"
#include "fiff/records.h"
#include "fiff/tag_kinds.h"
#include "platform/endian.h"

using namespace quorvel;

namespace {

struct TArguments {
  // Counted in single values over all rows, not in time points.
  size_t Piece = 997;  // samples handed to the decoder at once: time points are split between pieces
  std::vector<std::string> Stim;
  TFindEventsOptions Options;
  std::string File;
};

// Prints the message to standard error and exits with status 2; it never returns.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "trigger_events_driver: %s\n", message.c_str());
  std::exit(2);
}

// Splits on every comma: an empty text gives one empty name, and "a,,b" gives "a", "" and "b".
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    names.push_back(text.substr(start, comma - start));
  }
  names.push_back(text.substr(start));
  return names;
}

TArguments ParseArguments(int argc, char** argv) {
  TArguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument by moving i on, so the loop does not read it again as an option
    // or file.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--piece") a.Piece = std::stoul(value());
    else if (arg == "--stim") a.Stim = SplitNames(value());
    else if (arg == "--output") {
      const std::string v = value();
      // Any value besides offset and step selects Onset; --consecutive and --mask-type likewise
      // fall back to Increasing and And.
      a.Options.Output = v == "offset" ? TEventOutput::Offset : v == "step" ? TEventOutput::Step : TEventOutput::Onset;
    } else if (arg == "--consecutive") {
      const std::string v = value();
      a.Options.Consecutive = v == "true"    ? TConsecutive::Any
                              : v == "false" ? TConsecutive::FromZero
                                             : TConsecutive::Increasing;
    } else if (arg == "--min-duration") a.Options.MinDuration = std::stod(value());
    else if (arg == "--shortest-event") a.Options.ShortestEvent = std::stoll(value());
    else if (arg == "--mask") a.Options.Mask = std::stoll(value());
    else if (arg == "--mask-type") a.Options.MaskType = value() == "not_and" ? TMaskType::NotAnd : TMaskType::And;
    else if (arg == "--uint-cast") a.Options.UintCast = true;
    else if (arg == "--initial-event") a.Options.InitialEvent = true;
    else if (arg.rfind("--", 0) == 0) Fail("unknown option " + arg);
    else a.File = arg;
  }
  if (a.File.empty()) Fail("no file named");
  if (a.Piece == 0) Fail("--piece needs a positive count");
  return a;
}

const char* RefusalName(TChannelRefusal r) {
  switch (r) {
    case TChannelRefusal::None: return "none";
    case TChannelRefusal::ShortEvents: return "short";
    case TChannelRefusal::Unpaired: return "unpaired";
    case TChannelRefusal::NoOffsetLeft: return "no_offset_left";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

std::string EventsJson(const std::vector<TTriggerEvent>& events) {
  std::string s = "[";
  for (size_t i = 0; i < events.size(); ++i) {
    // Each event becomes a three-number array: its sample, the code before it and its code.
    s += (i > 0 ? "," : "") + std::string("[") + std::to_string(events[i].Sample) + "," +
         std::to_string(events[i].Previous) + "," + std::to_string(events[i].Value) + "]";
  }
  return s + "]";
}

std::string Quoted(const std::string& text) {
  std::string s = "\"";
  for (const char c : text) {
    // Only quotes and backslashes are escaped; other characters are copied as they are.
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

// The driver's own reading of a sample, apart from the decoder's.
double SampleAt(const uint8_t* p, int32_t type) {
  switch (type) {
    // Samples are big-endian; the type picks the width and reading, and any type not listed here
    // is read as a signed 16-bit integer.
    case fifftype::Int: return static_cast<int32_t>(LoadBE32(p));
    case fifftype::Float: return LoadBEFloat(p);
    case fifftype::Double: {
      const uint64_t bits = LoadBE64(p);
      double v;
      // The 64 bits are copied into the double rather than cast, keeping the bit pattern.
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    default: return static_cast<int16_t>(LoadBE16(p));
  }
}

int RunArgsort() {
  std::vector<int64_t> keys;
  // Reads integers until the end of input or the first token that is not one, then prints one
  // index per line.
  for (int64_t k; std::cin >> k;) keys.push_back(k);
  for (const size_t i : ArgsortLikeNumpy(keys)) std::printf("%zu\n", i);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Taken only when it is the sole argument; anywhere else --argsort is rejected as an unknown
  // option.
  if (argc == 2 && std::string(argv[1]) == "--argsort") return RunArgsort();
  TArguments args = ParseArguments(argc, argv);
  TFiff fiff;
  fiff.LoadFile(args.File);
  const TRecordingIndex index(fiff);
  const TRawData& raw = index.Raw();
  if (!raw.HasData() || !raw.Consistent()) Fail(args.File + " holds no raw data the conversion takes");
  // Sampling frequency for the options given in seconds, as --min-duration.
  args.Options.SFreq = raw.SFreq;

  // The channels, as the rows of the buffers.
  const size_t rows = static_cast<size_t>(raw.Channels);
  std::vector<TChannelInfo> infos;
  // Bounded by both the buffer rows and the channel records, so infos may have fewer entries than
  // rows.
  for (size_t r = 0; r < rows && r < index.Channels().Records.size(); ++r) {
    infos.push_back(index.Channels().Info(fiff, r));
  }
  std::vector<TStimChannelCandidate> candidates;
  for (const TChannelInfo& info : infos) {
    bool bad = false;
    // A channel is bad when its full name equals any name in the bad-channel list.
    for (size_t k = 0; k < index.BadChannelNames().NameCount(); ++k) bad = bad || index.BadChannelNames().Name(k) == info.FullName;
    candidates.push_back({info.FullName, info.Kind == chkind::Stim, bad});
  }
  std::vector<size_t> chosen;
  if (args.Stim.empty()) {
    chosen = ChooseStimChannels(candidates);
  } else {
    // Named channels are taken in channel order, not the order given; names that match no channel
    // are ignored.
    for (size_t r = 0; r < infos.size(); ++r) {
      if (std::find(args.Stim.begin(), args.Stim.end(), infos[r].FullName) != args.Stim.end()) chosen.push_back(r);
    }
  }
  std::vector<TStimChannelInput> inputs;
  // Each chosen channel's calibration is its range times its cal factor.
  for (const size_t r : chosen) inputs.push_back({r, infos[r].Range * infos[r].Cal});

  TTriggerDecoder decoder(inputs, rows, raw.SampleType, raw.FirstSample, size_t{1} << 40);
  std::vector<std::vector<int64_t>> codes(chosen.size());
  std::vector<uint8_t> bytes;
  for (size_t k = 0; k < raw.Buffers.size(); ++k) {
    const int32_t tag = raw.Buffers[k];
    // Skips between the buffer before and this one read as zeros; those
    // before the first buffer moved the first sample on.
    for (const TRawData::TSkip& skip : raw.Skips) {
      if (k > 0 && skip.Tag > raw.Buffers[k - 1] && skip.Tag < tag) {
        decoder.FeedMissing(skip.Missing);
        // The whole-channel codes get the same zeros the decoder is fed, keeping both on the same
        // sample count.
        for (auto& c : codes) c.insert(c.end(), static_cast<size_t>(skip.Missing), 0);
      }
    }
    const int64_t samples = raw.SamplesIn(fiff.DataBytesInFile(tag));
    // Whole time points of every row: 10 samples of 3 rows at width 2 give 60 bytes.
    bytes.resize(static_cast<size_t>(samples) * rows * raw.Width);
    fiff.Stream().SetPosition(fiff.DataPosition(tag));
    fiff.Stream().Read(bytes.data(), bytes.size());
    const size_t values = bytes.size() / raw.Width;
    for (size_t at = 0; at < values; at += args.Piece) {
      // The last piece of a buffer takes whatever values remain, so it may be shorter than Piece.
      decoder.FeedSamples(bytes.data() + at * raw.Width, std::min(args.Piece, values - at));
    }
    for (size_t j = 0; j < chosen.size(); ++j) {
      for (int64_t s = 0; s < samples; ++s) {
        // Values are stored time point by time point, so channel row r of sample s sits at s *
        // rows + r.
        const double v = SampleAt(bytes.data() + (static_cast<size_t>(s) * rows + chosen[j]) * raw.Width, raw.SampleType);
        codes[j].push_back(TruncateToCode(v * inputs[j].Calibration));
      }
    }
  }
  // Called once after the last buffer, before any events or traces are read.
  decoder.Finish();

  std::vector<std::vector<TTriggerEvent>> per_channel;
  TChannelRefusal refusal = TChannelRefusal::None;
  std::string shorts = "[";
  bool negative = false;
  for (size_t j = 0; j < chosen.size(); ++j) {
    const TChannelEvents found = FindChannelEvents(codes[j], raw.FirstSample, args.Options);
    // The first channel with a refusal decides the reported one; negative is set if any channel
    // had one.
    if (refusal == TChannelRefusal::None) refusal = found.Refusal;
    negative = negative || found.Negative;
    per_channel.push_back(found.Events);
    shorts += (j > 0 ? "," : "") + std::to_string(found.ShortEvents);
  }

  // The streamed part comes from the decoder, the found part from the whole-channel rules, so the
  // test can compare both with the same reference.
  std::string out = "{\"first_sample\":" + std::to_string(raw.FirstSample) +
                    ",\"next_sample\":" + std::to_string(decoder.NextSample()) + ",\"channels\":[";
  for (size_t j = 0; j < chosen.size(); ++j) out += (j > 0 ? "," : "") + Quoted(infos[chosen[j]].FullName);
  out += "],\"streamed\":" + EventsJson(decoder.UnitedEvents(INT64_MIN, INT64_MAX)) + ",\"traces\":[";
  for (size_t j = 0; j < decoder.Traces().size(); ++j) {
    const TStimChannelTrace& t = decoder.Traces()[j];
    out += std::string(j > 0 ? "," : "") + "{\"first\":" + std::to_string(t.FirstCode) +
           ",\"last\":" + std::to_string(t.LastCode) + ",\"short\":" + std::to_string(t.ShortEvents) +
           ",\"negative\":" + (t.Negative ? "true" : "false") + ",\"beyond\":" + std::to_string(t.BeyondRange) +
           ",\"refusal\":\"" + RefusalName(t.Refusal) + "\",\"events\":" + EventsJson(t.Events) + "}";
  }
  out += "],\"found\":{\"events\":" + EventsJson(UniteChannelEvents(per_channel)) + ",\"refusal\":\"" +
         RefusalName(refusal) + "\",\"short\":" + shorts + "],\"negative\":" + (negative ? "true" : "false") + "}}";
  std::printf("%s\n", out.c_str());
  return 0;
}

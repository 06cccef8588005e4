// fiffgen: writes synthetic FIFF files for demos, tests and benchmarks, in
// the layouts the files of researchers have: raw recordings (by default 306
// MEG channels, EEG channels and one stimulus channel in 16-bit buffers of
// one second each), averaged responses and BEM models. Every channel carries
// its own offset and frequency, so a wrong channel order or byte order shows
// at once.
//
//   fiffgen [OPTION...] OUTPUT.fif
//   fiffgen --help        the options and their defaults
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "fiffgen/recording.h"

namespace {

using namespace fiffgen;

// The defaults ParseArguments puts into the settings before reading any option. The option table
// prints the same constants through its Default field, so the help text and the behaviour change
// together.
constexpr double kDefaultSeconds = 10;
constexpr int kDefaultEeg = 60;
constexpr double kDefaultSFreq = 1000;
// The upper bound ParseCount enforces for --bem; WriteBemFile takes the last N of its three
// surface shapes.
constexpr int kMaxBemSurfaces = 3;

// Everything the command line sets. Measurement and Raw go to the library as they are. Averages
// and BemSurfaces stay 0 unless asked for; main tests BemSurfaces first, then Averages, and writes
// a raw recording when both are 0.
struct TSettings {
  TMeasurementOptions Measurement;
  TRawOptions Raw;
  int Averages = 0;
  int BemSurfaces = 0;
  bool BemSolution = false;
  std::string Output;
  // Spelled as typed, which equals the table's Name because lookup is exact. A repeated option is
  // stored once, and an option named with its default value still counts.
  std::set<std::string> Given;  // the options named on the command line
};

// Prints to stderr and exits with status 2, the status of every command-line error; only --help
// exits with 0.
[[noreturn]] void FailUsage(const std::string& message) {
  std::fprintf(stderr, "fiffgen: %s\nTry 'fiffgen --help' for the options and their defaults.\n", message.c_str());
  std::exit(2);
}

// Accepts only text that strtod consumes entirely. '' and '5x' leave end short of the terminator,
// and overflow sets errno, which is cleared first because strtod only ever sets it. 'inf' and
// 'nan', which strtod does parse, fail isfinite.
double ParseNumber(const std::string& option, const char* text) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v)) {
    FailUsage(option + " needs a number, not '" + text + "'");
  }
  return v;
}

// Parses as a double first, so '1e3' is the count 1000 while '2.5' fails the floor test. Both
// bounds are included and compared as doubles: --skip 0 fails because least is 1.
int64_t ParseCount(const std::string& option, const char* text, int64_t least, int64_t most) {
  const double v = ParseNumber(option, text);
  if (v != std::floor(v) || v < static_cast<double>(least) || v > static_cast<double>(most)) {
    FailUsage(option + " needs a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
              ", not '" + text + "'");
  }
  return static_cast<int64_t>(v);
}

// Splits on commas only and drops empty items, so 'a,,b,' gives {a, b}, '' gives nothing, and
// spaces stay, keeping 'STI 014' whole. The loop runs while start <= size so that the item after
// the last comma is taken: for 'a,b' it pushes 'a', moves start to 2, finds no comma, and pushes
// 'b'.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// One row per command-line option. A non-null Value is the placeholder shown in the help and also
// tells ParseArguments to consume the next argument. Default is only printed, never applied. Apply
// parses the value into the settings or exits through FailUsage.
struct TOption {
  const char* Name;
  const char* Value;  // nullptr for a switch
  const char* Help;   // "%g" in it stands for Default
  double Default;
  std::function<void(TSettings&, const char*)> Apply;
};

// Built once on first use and shared by PrintHelp and ParseArguments; the order of the rows is the
// order of the help text. A Default whose Help holds no %g is never shown.
const std::vector<TOption>& Options() {
  static const std::vector<TOption> options = {
      {"--seconds", "N", "length in seconds, rounded up to whole buffers of one second\n"
       "(default %g)", kDefaultSeconds,
       [](TSettings& s, const char* v) { s.Raw.Seconds = ParseNumber("--seconds", v); }},
      {"--bytes", "N", "instead of a length: at least N bytes of file, in whole buffers", 0,
       [](TSettings& s, const char* v) { s.Raw.Bytes = ParseCount("--bytes", v, 0, INT64_MAX / 2); }},
      {"--eeg", "N", "number of EEG channels (default %g)", kDefaultEeg,
       [](TSettings& s, const char* v) { s.Measurement.Eeg = static_cast<int>(ParseCount("--eeg", v, 0, 10000)); }},
      {"--sfreq", "HZ", "sampling frequency in Hz (default %g)", kDefaultSFreq,
       [](TSettings& s, const char* v) {
         const double f = ParseNumber("--sfreq", v);
         // Checked after parsing, so '0' and '2e6' get this message rather than ParseNumber's; the
         // value is then stored as a float.
         if (f < 1 || f > 1e6) FailUsage("--sfreq needs a frequency from 1 to 1000000 Hz");
         s.Measurement.SFreq = static_cast<float>(f);
       }},
      {"--meg", "SYSTEM",
       "the MEG channels: 'planar' (default): 204 planar gradiometers\n"
       "(coil 3012, T/m) and 102 magnetometers (T), the channel count before\n"
       "the channel records; 'axial': a file converted from another system:\n"
       "157 axial gradiometers (coil 6001) and 3 reference magnetometers\n"
       "(coil 6002), all in tesla, the channel count after the channel records",
       0,
       [](TSettings& s, const char* v) {
         const std::string system = v;
         if (system == "planar") s.Measurement.Meg = TMegSystem::Planar;
         else if (system == "axial") s.Measurement.Meg = TMegSystem::Axial;
         else FailUsage("--meg is 'planar' or 'axial', not '" + system + "'");
       }},
      {"--mag-coil", "TYPE", "coil type of the planar layout's magnetometers (default %g;\n"
       "3024 is the newer sensor)",
       3022,
       [](TSettings& s, const char* v) {
         s.Measurement.MagnetometerCoil = static_cast<int32_t>(ParseCount("--mag-coil", v, 1, 99999));
       }},
      {"--projections", nullptr,
       "SSP projection items after the channel records, one per sensor\n"
       "group, each with its own channel count (204, 102 and the EEG\n"
       "channels for the planar layout)",
       0, [](TSettings& s, const char*) { s.Measurement.Projections = true; }},
      {"--hpi", nullptr,
       "HPI measurement and result blocks before the channel count, holding\n"
       "their own channel count (the MEG channels) and epochs, and the HPI\n"
       "subsystem block after the channel records",
       0, [](TSettings& s, const char*) { s.Measurement.Hpi = true; }},
      {"--bads", "NAME,...", "mark these channels bad, in the bad-channel block of analysis\n"
       "packages (names separated by commas)", 0,
       [](TSettings& s, const char* v) { s.Measurement.Bads = SplitList(v); }},
      {"--date-seconds", nullptr,
       "the measurement date as one integer, the seconds alone, as older\n"
       "converters write it",
       0, [](TSettings& s, const char*) { s.Measurement.DateSecondsOnly = true; }},
      {"--history", nullptr,
       "a processing history in the measurement information, as Maxwell\n"
       "filtering leaves it: two processing records, each with a date of\n"
       "its own (years after the measurement)",
       0, [](TSettings& s, const char*) { s.Measurement.History = true; }},
      {"--stim", "NAME,...",
       "the stimulus channels, after all others, instead of the one\n"
       "'STI 014' (names separated by commas); each one's logical number is\n"
       "the number its name ends in (STI101: 101)",
       0, [](TSettings& s, const char* v) { s.Measurement.StimChannels = SplitList(v); }},
      {"--triggers", "PATTERN",
       "what the stimulus channels carry: 'pulses' (default): 5 samples\n"
       "of code 1 to 5 every 500 samples; 'steps': every 120 samples\n"
       "pulses of 2 to 6 samples and several codes, a step up from one code\n"
       "to another, a step down to a code other than 0, and a code at the\n"
       "first sample; 'adjacent': steps, and two steps up on neighbouring\n"
       "samples; 'negative': steps with bit 15 set in every code but 0.\n"
       "Odd stimulus channels add 8 to their codes, channels 2 and 3 of\n"
       "every four run 13 samples ahead",
       0,
       [](TSettings& s, const char* v) {
         const std::string p = v;
         if (p == "pulses") s.Measurement.Triggers = TTriggerPattern::Pulses;
         else if (p == "steps") s.Measurement.Triggers = TTriggerPattern::Steps;
         else if (p == "adjacent") s.Measurement.Triggers = TTriggerPattern::Adjacent;
         else if (p == "negative") s.Measurement.Triggers = TTriggerPattern::Negative;
         else FailUsage("--triggers is pulses, steps, adjacent or negative, not '" + p + "'");
       }},
      {"--stim-cal", "CAL",
       "calibration of the stimulus channels (default %g): their samples\n"
       "are the codes divided by it, rounded in 16 and 32-bit samples",
       1,
       [](TSettings& s, const char* v) {
         const double cal = ParseNumber("--stim-cal", v);
         // !(cal > 0) refuses zero and negatives; NaN never arrives because ParseNumber refuses
         // it. The upper bound keeps the value within float range before the cast.
         if (!(cal > 0) || cal > 1e30) FailUsage("--stim-cal needs a positive calibration");
         s.Measurement.StimCal = static_cast<float>(cal);
       }},
      {"--sample-type", "TYPE",
       "samples of the data buffers: int16 (default), int32 (a thousand\n"
       "steps per 16-bit step, the calibration a thousand times finer),\n"
       "float or double",
       0,
       [](TSettings& s, const char* v) {
         const std::string t = v;
         if (t == "int16") s.Raw.SampleType = TSampleType::Int16;
         else if (t == "int32") s.Raw.SampleType = TSampleType::Int32;
         else if (t == "float") s.Raw.SampleType = TSampleType::Float;
         else if (t == "double") s.Raw.SampleType = TSampleType::Double;
         else FailUsage("--sample-type is int16, int32, float or double, not '" + t + "'");
       }},
      {"--annotations", nullptr,
       "three annotations (onsets, ends, descriptions and their origin time\n"
       "as two doubles) between the measurement information and the raw data",
       0, [](TSettings& s, const char*) { s.Raw.Annotations = true; }},
      {"--events", nullptr,
       "the stimulus channel's pulses as an event list (sample, value\n"
       "before, value after), in an events block of the measurement",
       0, [](TSettings& s, const char*) { s.Raw.Events = true; }},
      {"--skip", "N",
       "a data skip of N buffers after the first half of the buffers (at\n"
       "least two): the recording pauses for N buffers, and the buffers after\n"
       "it carry the samples of their time",
       0,
       [](TSettings& s, const char* v) {
         s.Raw.SkipBuffers = static_cast<int32_t>(ParseCount("--skip", v, 1, 1000000));
       }},
      {"--split-size", "BYTES",
       "store the recording as several files of at most BYTES each (at\n"
       "least one buffer each): OUTPUT.fif, OUTPUT-1.fif, OUTPUT-2.fif, ...,\n"
       "each but the last naming the next",
       0, [](TSettings& s, const char* v) { s.Raw.SplitSize = ParseCount("--split-size", v, 1, INT32_MAX); }},
      {"--averages", "N",
       "an averaged file instead of a raw recording: N conditions from\n"
       "100 ms before to 400 ms after the stimulus, each epoch one matrix of\n"
       "all channels",
       0, [](TSettings& s, const char* v) { s.Averages = static_cast<int>(ParseCount("--averages", v, 1, 1000)); }},
      {"--bem", "N",
       "a BEM model instead of a recording: N nested surfaces, 1 to 3, from\n"
       "the inside (inner skull 12 nodes, outer skull 42, head 162)",
       0,
       [](TSettings& s, const char* v) {
         s.BemSurfaces = static_cast<int>(ParseCount("--bem", v, 1, kMaxBemSurfaces));
       }},
      {"--bem-solution", nullptr, "with --bem: also the linear potential solution over all nodes", 0,
       [](TSettings& s, const char*) { s.BemSolution = true; }},
  };
  return options;
}

// Each option line is two spaces plus the name and placeholder padded to 20 columns, so help text
// starts in column 22. Continuation lines get 22 spaces so that they line up under it.
void PrintHelp() {
  std::printf(
      "usage: fiffgen [OPTION...] OUTPUT.fif\n"
      "\n"
      "Writes a synthetic FIFF file to OUTPUT.fif: by default a raw recording of 306 MEG\n"
      "channels (204 planar gradiometers, 102 magnetometers), the EEG channels and one\n"
      "stimulus channel, in 16-bit data buffers of one second each. Options combine where\n"
      "they make sense (the channel options with averaged files, say). An OUTPUT whose\n"
      "name ends in .gz is written gzip-compressed (OUTPUT.fif.gz).\n"
      "\n");
  for (const TOption& o : Options()) {
    const std::string head = std::string(o.Name) + (o.Value != nullptr ? std::string(" ") + o.Value : "");
    std::string help = o.Help;
    // Only the first %g is replaced, with Default in %g form: 1000 prints as '1000' and 10 as
    // '10'.
    if (const size_t at = help.find("%g"); at != std::string::npos) {
      char value[32];
      std::snprintf(value, sizeof value, "%g", o.Default);
      help.replace(at, 2, value);
    }
    // The next search starts at at + 1, the first inserted space, so the spaces just added never
    // match.
    for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      help.insert(at + 1, 22, ' ');
    }
    std::printf("  %-20s%s\n", head.c_str(), help.c_str());
  }
  // --help and -h are handled in ParseArguments rather than in the table, so their line is printed
  // here.
  std::printf("  %-20s%s\n", "--help", "this text");
}

// Defaults go in first so that options override them. Arguments are read left to right and Apply
// overwrites, so a repeated option keeps its last value, and a second --bads replaces the first
// list rather than adding to it.
TSettings ParseArguments(int argc, char** argv) {
  TSettings s;
  s.Measurement.Eeg = kDefaultEeg;
  s.Measurement.SFreq = static_cast<float>(kDefaultSFreq);
  s.Raw.Seconds = kDefaultSeconds;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Help ends the run at once and arguments after it are never checked. An error in an argument
    // before it has already exited with status 2.
    if (a == "--help" || a == "-h") {
      PrintHelp();
      std::exit(0);
    }
    // Anything that does not start with two dashes is the output, including '-x' and a lone '-'; a
    // second such argument is an error.
    if (a.rfind("--", 0) != 0) {
      if (!s.Output.empty()) FailUsage("one output file only: '" + s.Output + "' and '" + a + "'");
      s.Output = a;
      continue;
    }
    const TOption* option = nullptr;
    // Names match exactly, with no abbreviations and no --name=value form, so '--seconds=5' is an
    // unknown option.
    for (const TOption& o : Options()) {
      if (a == o.Name) option = &o;
    }
    if (option == nullptr) FailUsage("unknown option " + a);
    const char* value = nullptr;
    if (option->Value != nullptr) {
      // The next argument is taken verbatim even if it starts with dashes: '--bads --eeg' uses
      // '--eeg' as the bad-channel list.
      if (i + 1 >= argc) FailUsage(a + " needs a value");
      value = argv[++i];
    }
    option->Apply(s, value);
    s.Given.insert(a);
  }
  if (s.Output.empty()) FailUsage("no output file named");
  return s;
}

// Options that have no meaning for the kind of file asked for are refused,
// so that a test cannot believe it wrote a layout it did not.
void CheckCombinations(const TSettings& s, const TMeasurement& m) {
  // Exits at the first option of the list that was named, in list order, adding the reason to its
  // name.
  const auto refuse = [&](std::initializer_list<const char*> names, const std::string& because) {
    for (const char* n : names) {
      if (s.Given.count(n) != 0) FailUsage(std::string(n) + " does not apply " + because);
    }
  };
  // Options only the raw writer reads; averaged files and BEM models refuse them.
  const std::initializer_list<const char*> raw_only = {"--seconds", "--bytes",      "--sample-type", "--annotations",
                                                       "--events",  "--skip",       "--split-size"};
  // A BEM model is written without the measurement, so every channel and trigger option is refused
  // as well as the raw ones.
  if (s.BemSurfaces > 0) {
    refuse({"--averages", "--eeg", "--sfreq", "--meg", "--mag-coil", "--projections", "--hpi", "--bads",
            "--date-seconds", "--history", "--stim", "--triggers", "--stim-cal"},
           "to a BEM model (--bem)");
    refuse(raw_only, "to a BEM model (--bem)");
  }
  // Averaged files keep the channel options because WriteAveragedFile writes the measurement and
  // its waveforms.
  if (s.Averages > 0) refuse(raw_only, "to an averaged file (--averages)");
  if (s.BemSolution && s.BemSurfaces == 0) FailUsage("--bem-solution needs --bem");
  // Checked against the parsed layout after all options are read, so '--mag-coil 3024 --meg axial'
  // is refused in either order.
  if (s.Measurement.Meg == TMegSystem::Axial) refuse({"--mag-coil"}, "to the axial layout (--meg axial)");
  // StimCode subtracts 32768 from every non-zero code in this pattern; for example, 3 becomes
  // -32765.
  if (s.Measurement.Triggers == TTriggerPattern::Negative) {
    refuse({"--stim-cal"}, "to negative codes (--triggers negative), which fill the 16 bits");
  }
  // '--stim ,' splits to an empty list, which MakeMeasurement would replace with the single 'STI
  // 014' channel.
  if (s.Given.count("--stim") != 0 && s.Measurement.StimChannels.empty()) {
    FailUsage("--stim names no channel");
  }
  // The measurement is built before this check, so bad names are compared exactly, spaces
  // included, with the layout's real channel names. 'MEG 0113' is the first gradiometer of the
  // planar layout but no channel of the axial one, whose names run from 'MEG 001' to 'MEG 157'.
  for (const std::string& bad : s.Measurement.Bads) {
    bool found = false;
    for (const TChannel& ch : m.Channels) found = found || ch.Name == bad;
    if (!found) FailUsage("--bads names '" + bad + "', which is not a channel of this layout");
  }
}

}  // namespace

// The measurement is built even for a BEM model, where only the --bads check uses it. Exactly one
// writer then runs: a BEM model takes precedence over averages, although CheckCombinations has
// already refused that pair.
int main(int argc, char** argv) {
  const TSettings s = ParseArguments(argc, argv);
  const TMeasurement m = MakeMeasurement(s.Measurement);
  CheckCombinations(s, m);
  if (s.BemSurfaces > 0) {
    WriteBemFile(s.Output, s.BemSurfaces, s.BemSolution);
  } else if (s.Averages > 0) {
    WriteAveragedFile(s.Output, m, s.Averages);
  } else {
    WriteRawRecording(s.Output, m, s.Raw);
  }
  return 0;
}

// The summary report: the file's name and size, then one section per kind of
// content. What the file holds comes from its recording index; the sections
// whose texts follow the order of the file walk its tags for their words.
#include "fiff/summary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "fiff/codes.h"
#include "fiff/records.h"
#include "fiff/tag_kinds.h"
#include "platform/format.h"

namespace quorvel {

namespace {

// Bad-channel tags are read into a table this size, one 4-byte entry per slot.
constexpr size_t kBadChannelSlots = 1000;
constexpr int32_t kBadChannelUnused = -999;  // a slot no bad-channel tag filled
constexpr int32_t kGoodChannel = -1;
// AverageLine indexes this table by HPI coil number minus 1, so only the first six slots are ever
// shown.
constexpr size_t kGoodnessSlots = 10;

// Prints the word as unsigned, so -1 shows as 4294967295.
std::string Unsigned(int32_t value) { return std::to_string(static_cast<uint32_t>(value)); }

// The text of a counter when it is above 0.
std::string Count(const std::string& label, int n) { return n > 0 ? label + std::to_string(n) : std::string(); }

// Example: 0.1 and 330 give "bandpass filter(0.100...330.000Hz)".
std::string BandpassLine(double highPass, double lowPass) {
  return "bandpass filter(" + FormatFloat("0.000", highPass) + "..." + FormatFloat("0.000", lowPass) + "Hz)";
}

// Builds the summary lines in FLines, one section after another, reading tags through FFiff and
// the index's records.
class TSummary {
 public:
  TSummary(TFiff& fiff, const TRecordingIndex& index, bool withSubject)
      : FFiff(fiff), FIndex(index), FWithSubject(withSubject) {}

  std::vector<std::string> Make() {
    const double kilobytes = static_cast<double>(FFiff.StreamSize()) / 1024.0;
    // The wording and number format of the first line depend on whether the file is read through a
    // stream on disk.
    if (FFiff.OnDisk()) {
      FLines.push_back(FFiff.ShownName() + " (" + FormatFloat("#,###,##0,0", kilobytes) + "KB) is loaded on FileStream.");
    } else {
      FLines.push_back(FFiff.ShownName() + " (" + FormatFloat("#,###,##0.0", kilobytes) + "kB) is loaded.");
    }
    // The sections always come in this order, and only the general section can be left out.
    if (FWithSubject) AddGeneralSection();
    AddProjectionSection();
    AddDigitizedPointSection();
    AddChannelSection();
    AddRawDataSection();
    AddAverageSection();
    AddBemSection();
    // FLines is moved out, which leaves it valid but unspecified, so Make should run once per
    // object.
    return std::move(FLines);
  }

 private:
  // Each section heading is preceded by a blank line.
  void Header(const char* text) {
    FLines.push_back("");
    FLines.push_back(text);
  }

  // The measured date gets a section of its own where it lies; the age goes
  // into the tail where the later of the two date tags lies.
  void AddGeneralSection() {
    std::string measured, birth, tail;
    TDateTimeFields measured_at;
    std::optional<TDateTimeFields> born;
    bool age_done = false;
    // Adds the age to the tail once, at whichever of the measured date or birth day comes second
    // and only if the birth day is a known day. The birth text itself only gates the age and is
    // never shown.
    auto age_step = [&] {
      if (measured.empty() || birth.empty() || age_done || !born) return;
      tail += std::to_string(AgeInYears(measured_at, *born));
      age_done = true;
    };
    for (int32_t i = 0; i < FFiff.TagCount(); ++i) {
      switch (FFiff.Tag(i).Kind) {
        case kind::MeasDate:
          // Only the date the index accepts as the measurement date gets a header and a line;
          // other MeasDate tags are skipped.
          if (!FIndex.IsMeasurementDate(i)) break;
          Header("****** general information ******");
          // The date readers read at the current position, so the data must be sought first.
          FFiff.SeekData(i);
          measured = FFiff.SecondsDateText(&measured_at);
          FLines.push_back("measured date = " + measured);
          age_step();
          break;
        case kind::Experimenter: tail += " by " + FFiff.TagText(i); break;
        case kind::BirthDay:
          tail += " ";
          FFiff.SeekData(i);
          birth = FFiff.JulianDateText(&born);
          age_step();
          break;
        case kind::Sex: tail += FFiff.TagInt(i) == subject::Male ? "M" : "F"; break;
        case kind::Hand: tail += FFiff.TagInt(i) == subject::RightHanded ? "(R)" : "(L)"; break;
        default: break;
      }
    }
    const TSubject& s = FIndex.Subject();
    const std::string first = Text(s.FirstName);
    // Without a first name no name line is written, and the tail gathered above is dropped.
    if (first.empty()) return;
    const std::string middle = Text(s.MiddleName);
    FLines.push_back(first + " " + (middle.empty() ? "" : middle + " ") + Text(s.LastName) + tail);
  }

  // A missing tag gives an empty text rather than a read.
  std::string Text(int32_t tag) { return tag == kNoTag ? std::string() : FFiff.TagText(tag); }

  // A vector shows only after a channel name list. The bracket stays in the
  // name: a later vector without a new name repeats it in front of its own.
  void AddProjectionSection() {
    bool header_pending = true;
    int32_t name_tag = kNoTag;
    std::string name;
    for (const TProjection& p : FIndex.Projections()) {
      if (!p.AfterNameList) continue;
      if (header_pending) {
        Header("****** SSP informatin ******");
        header_pending = false;
      }
      if (p.NameTag != name_tag) {
        name_tag = p.NameTag;
        name = Text(name_tag);
      }
      // Example: name "EEG" with two vectors of 306 values gives "EEG [306x1]", then "EEG [306x1]
      // [306x1]".
      name += " [" + std::to_string(p.Values) + "x1]";
      FLines.push_back(name);
    }
  }

  void AddDigitizedPointSection() {
    int cardinal = 0, hpi = 0, eeg = 0, extra = 0, other = 0;
    for (const TPointRecord& p : FIndex.Points()) {
      switch (p.Point.Kind) {
        case point::Cardinal: ++cardinal; break;
        case point::Hpi: ++hpi; break;
        case point::Eeg: ++eeg; break;
        case point::Extra: ++extra; break;
        default: ++other; break;
      }
    }
    // Zero counters give no text, so with no cardinal points the line starts with a comma, e.g.
    // ",HPI=4,EEG=60".
    const std::string text = Count("cardinal=", cardinal) + Count(",HPI=", hpi) + Count(",EEG=", eeg) +
                             Count(",extra=", extra) + Count(",\?\?\?=", other);
    if (text.empty()) return;
    Header("****** digitized points informatin ******");
    FLines.push_back(text);
  }

  void AddChannelSection() {
    int nm122 = 0, pla = 0, mag = 0, sti = 0, eeg = 0, dip = 0, gof = 0, other = 0;
    for (const int32_t r : FIndex.Channels().Counted) {
      const TChannelInfo& channel = FIndex.Channels().Records[static_cast<size_t>(r)].Info;
      const bool meg = channel.Kind == chkind::Meg;
      // The NM-122 test comes before the planar and magnetometer tests, so each channel is counted
      // once, in the first class it matches.
      if (meg && channel.CoilType == coil::Nm122) ++nm122;
      else if (channel.IsPlanarGradiometer()) ++pla;
      else if (channel.IsMagnetometer()) ++mag;
      else if (channel.Kind == chkind::Eeg) ++eeg;
      else if (channel.Kind == chkind::Stim) ++sti;
      else if (channel.Kind == chkind::Dipole) ++dip;
      else if (channel.Kind == chkind::Goodness) ++gof;
      else ++other;
    }
    // Counts of one system replace what the counts before them gave.
    std::string text;
    // Example: pla=204, mag=102, eeg=60 give "PLA=204,MAG=102,EEG=60"; any dipole count then
    // replaces all of that, giving for instance "dip=5,gof=5".
    if (nm122 > 0) text = Count("NM-122=", nm122);
    if (pla > 0) text = Count("PLA=", pla);
    text += Count(",MAG=", mag) + Count(",STI=", sti) + Count(",EEG=", eeg);
    if (dip > 0) text = Count("dip=", dip);
    text += Count(",gof=", gof) + Count(",\?\?\?=", other);
    if (text.empty()) return;
    Header("****** channel informatin ******");
    FLines.push_back(text);
    // The bad-channel line follows only when the channel line is shown.
    const std::string bad = BadPositions();
    FLines.push_back(bad.empty() ? "no bad channel" : "bad channel: " + bad);
  }

  // Each bad-channel tag fills the table from its first slot; an entry that
  // is not -1 marks the channel at that position (counted from 1). Entries
  // beyond the table are ignored. The channels a name list gives join them.
  std::string BadPositions() {
    std::array<int32_t, kBadChannelSlots> bad;
    // Starting every slot as unused lets the scan below stop at the first slot no tag reached.
    bad.fill(kBadChannelUnused);
    for (const int32_t i : FIndex.BadChannelTags()) {
      // Each tag overwrites from slot 0, so a shorter later tag leaves the entries an earlier tag
      // wrote beyond its end.
      const int64_t n = std::min<int64_t>(FFiff.DataBytesInFile(i) / 4, kBadChannelSlots);
      FFiff.SeekData(i);
      for (int64_t j = 0; j < n; ++j) bad[static_cast<size_t>(j)] = FFiff.ReadInt();
    }
    std::vector<int32_t> positions = FIndex.BadChannelNames().NamePositions;
    // Example: entries -1, 7, -1 followed by unused slots mark position 2 only.
    for (size_t j = 0; j < bad.size() && bad[j] != kBadChannelUnused; ++j) {
      if (bad[j] != kGoodChannel) positions.push_back(static_cast<int32_t>(j) + 1);
    }
    // Positions from the name list and the table are merged into one sorted list without
    // duplicates, each followed by a space.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::string list;
    for (const int32_t position : positions) list += std::to_string(position) + " ";
    return list;
  }

  void AddRawDataSection() {
    const TRawData& raw = FIndex.Raw();
    int64_t samples = 0;
    double data_freq = 1.0;
    for (const int32_t i : raw.Buffers) {
      // A buffer after a channel count that is not positive has no samples
      // to count.
      const int32_t channels = FIndex.ChannelCountAt(i);
      if (channels <= 0) continue;
      // Types whose samples cannot be stored count two bytes a sample.
      const unsigned width = std::max(SampleBytes(FFiff.Tag(i).Type), 2u);
      // Samples per channel: for example 12000 bytes of 2-byte samples over 60 channels give 100.
      samples += FFiff.DataBytesInFile(i) / (width * int64_t{channels});
      // Only the last counted buffer's frequency is kept, and it divides the total of all buffers.
      data_freq = FIndex.SamplingFrequencyAt(i);
    }
    if (samples == 0) return;
    Header("****** raw data ******");
    FLines.push_back(BandpassLine(raw.HighPass, raw.LowPass));
    FLines.push_back("Total " + FormatFloat("0.0", static_cast<double>(samples) / data_freq) + " sec");
    // Only the last skip tag is shown, read as unsigned.
    if (raw.LastSkipTag != kNoTag) FLines.push_back("data skip is " + Unsigned(FFiff.TagInt(raw.LastSkipTag)));
  }

  // One line per average, at its first channel after a number of averages
  // or an HPI coil number.
  void AddAverageSection() {
    std::string label;
    int32_t averages = 0, channel_counter = 0, response_samples = 0;
    double low_pass = 0.0, high_pass = 0.0;
    std::array<float, kGoodnessSlots> goodness{};
    float limit = 1.0f;
    bool header_pending = true, band_pending = false;
    for (int32_t i = 0; i < FFiff.TagCount(); ++i) {
      switch (FFiff.Tag(i).Kind) {
        // The label holds until the next average line clears it or an HPI coil number replaces it.
        case kind::Comment: label = FFiff.TagText(i); break;
        case kind::Nave:
          averages = FFiff.TagInt(i);
          // Resetting the counter lets the next AveData tag write a new line.
          channel_counter = 0;
          break;
        case kind::LowPass:
          low_pass = FFiff.TagFloat(i);
          // Only a low-pass tag arms the band line; a high-pass tag alone updates the value
          // without showing it.
          band_pending = true;
          break;
        case kind::HighPass: high_pass = FFiff.TagFloat(i); break;
        case kind::AveSamples: response_samples = FFiff.TagInt(i); break;
        case kind::HpiGoodness: {
          // Values beyond the table are ignored.
          const int64_t n = std::min<int64_t>(FFiff.DataBytesInFile(i) / 4, kGoodnessSlots);
          FFiff.SeekData(i);
          // Goodness values persist across later averages until another goodness tag overwrites
          // them.
          for (int64_t j = 0; j < n; ++j) goodness[static_cast<size_t>(j)] = static_cast<float>(FFiff.ReadFloat());
          break;
        }
        case kind::HpiGoodnessLimit: limit = static_cast<float>(FFiff.TagFloat(i)); break;
        case kind::HpiCoilNo:
          label = "HPI" + Unsigned(FFiff.TagInt(i));
          channel_counter = 0;
          break;
        case kind::AveData:
          // The post-increment lets only the first channel after a reset through.
          if (channel_counter++ > 0) break;
          if (header_pending) Header("****** averaged informatin ******");
          header_pending = false;
          if (band_pending) FLines.push_back(BandpassLine(high_pass, low_pass));
          band_pending = false;
          FLines.push_back(AverageLine(label, averages, FIndex.AverageTimingAt(i), response_samples, goodness, limit));
          label.clear();
          break;
        default: break;
      }
    }
  }

  static std::string AverageLine(const std::string& label, int32_t averages, const TAverageTiming& timing,
                                 int32_t responseSamples, const std::array<float, kGoodnessSlots>& goodness,
                                 float limit) {
    static const char* const kCoils[] = {"HPI1", "HPI2", "HPI3", "HPI4", "HPI5", "HPI6"};
    // Uses the index's first and last samples when they span a range, otherwise the averaged
    // samples minus one; e.g. first 0 and last 100 give 100.
    const int64_t last = timing.LastSample > timing.FirstSample ? int64_t{timing.LastSample} - timing.FirstSample
                                                                : int64_t{responseSamples} - 1;
    std::string text = label + " " + FormatFloat("0.0", timing.At(0)) + "..." + FormatFloat("0.0", timing.At(last)) +
                       "msec(" + std::to_string(averages) + "ave " + FormatFloat("0.000", timing.SFreq) + "Hz)";
    // Only labels "HPI1" to "HPI6" get a goodness of fit. "HPI3" reads slot 2; with 0.985 against
    // a limit of 0.98 the text is "GOF 98.50% > 98.00%".
    const auto coil = std::find(std::begin(kCoils), std::end(kCoils), label);
    if (coil != std::end(kCoils)) {
      const float g = goodness[static_cast<size_t>(coil - std::begin(kCoils))];
      const char* relation = g > limit ? " > " : g == limit ? " = " : " < ";
      text += "   GOF " + FormatFloat("0.00", double{g} * 100) + "%" + relation + FormatFloat("0.00", double{limit} * 100) +
              "%";
    }
    return text;
  }

  void AddBemSection() {
    std::string coordination;  // shown under every later surface header
    for (int32_t i = 0; i < FFiff.TagCount(); ++i) {
      switch (FFiff.Tag(i).Kind) {
        // Every surface gets its own header, under which the frame shown is the one from the
        // latest BemCoordFrame tag before it.
        case kind::BemSurfId:
          Header("****** BEM model ******");
          if (!coordination.empty()) FLines.push_back(coordination);
          FFiff.SeekData(i);
          FLines.push_back(FFiff.BemSurfaceText());
          break;
        case kind::BemNodeCount: FLines.push_back("number of nodes = " + Unsigned(FFiff.TagInt(i))); break;
        case kind::BemTriCount: FLines.push_back("number of triangle = " + Unsigned(FFiff.TagInt(i))); break;
        case kind::BemApprox: {
          const int32_t approx = FFiff.TagInt(i);
          FLines.push_back(approx == bemapprox::Constant ? "constant potential approach"
                           : approx == bemapprox::Linear ? "linear potential approach"
                                                         : "??? approach");
          break;
        }
        case kind::BemCoordFrame:
          FFiff.SeekData(i);
          coordination = "coordination = " + FFiff.FrameText();
          break;
        case kind::BemSigma: FLines.push_back("conductivity = " + FormatFloat("0.0", FFiff.TagFloat(i))); break;
        default: break;
      }
    }
  }

  TFiff& FFiff;
  const TRecordingIndex& FIndex;
  bool FWithSubject;
  std::vector<std::string> FLines;
};

}  // namespace

// Each call builds a fresh TSummary, so the one-shot Make is never run twice.
std::vector<std::string> MakeSummary(TFiff& fiff, const TRecordingIndex& index, bool withSubject) {
  return TSummary(fiff, index, withSubject).Make();
}

}  // namespace quorvel

// The summary report: the file's name and size, then one section per kind of
// content. What the file holds comes from its recording index; the sections
// whose texts follow the order of the file walk its tags for their words.
#include "report/summary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

#include "fiff/codes.h"
#include "fiff/records.h"
#include "fiff/subject_texts.h"
#include "fiff/tag_kinds.h"
#include "platform/format.h"
#include "report/code_names.h"

namespace quorvel {

namespace {

constexpr size_t kBadChannelSlots = 1000;
constexpr int32_t kBadChannelUnused = -999;  // a slot no bad-channel tag filled
constexpr int32_t kGoodChannel = -1;
constexpr size_t kGoodnessSlots = 10;

std::string Unsigned(int32_t value) { return std::to_string(static_cast<uint32_t>(value)); }

// The text of a counter when it is above 0.
std::string Count(const std::string& label, int n) { return n > 0 ? label + std::to_string(n) : std::string(); }

std::string BandpassLine(double highPass, double lowPass) {
  return "bandpass filter(" + FormatFloat("0.000", highPass) + "..." + FormatFloat("0.000", lowPass) + "Hz)";
}

// The kinds of one value that the summary's sections read.
bool ValueKind(int32_t tagKind) {
  switch (tagKind) {
    case kind::Nave:
    case kind::LowPass:
    case kind::HighPass:
    case kind::AveSamples:
    case kind::HpiGoodnessLimit:
    case kind::HpiCoilNo:
    case kind::BemSurfId:
    case kind::BemNodeCount:
    case kind::BemTriCount:
    case kind::BemApprox:
    case kind::BemCoordFrame:
    case kind::BemSigma:
      return true;
    default:
      return false;
  }
}

// What the summary may say beyond four times the file's bytes, and the room
// kept for the line that says it stops.
constexpr int64_t kSummaryAllowance = 64 * 1024;
constexpr int64_t kStopLineRoom = 1024;

class TSummary {
 public:
  TSummary(TFiff& fiff, const TRecordingIndex& index, const std::function<void(const std::string&)>& addLine,
           bool withSubject)
      : FFiff(fiff), FIndex(index), FAddLine(addLine), FWithSubject(withSubject) {
    const int64_t bytes = std::max<int64_t>(fiff.StreamSize(), 0);
    FLeft = bytes > (std::numeric_limits<int64_t>::max() - kSummaryAllowance) / 4 ? std::numeric_limits<int64_t>::max()
                                                                                  : 4 * bytes + kSummaryAllowance;
  }

  void Make() {
    const double kilobytes = static_cast<double>(FFiff.StreamSize()) / 1024.0;
    if (FFiff.OnDisk()) {
      Line(FFiff.ShownName() + " (" + FormatFloat("#,###,##0,0", kilobytes) + "KB) is loaded on FileStream.");
    } else {
      Line(FFiff.ShownName() + " (" + FormatFloat("#,###,##0.0", kilobytes) + "kB) is loaded.");
    }
    if (FWithSubject) AddGeneralSection();
    AddProjectionSection();
    AddDigitizedPointSection();
    AddChannelSection();
    AddRawDataSection();
    AddAverageSection();
    AddBemSection();
  }

 private:
  // Each line goes out as it is made. A damaged file can ask for lines far
  // beyond its size (a thousand projections each repeating the names before
  // it): the summary says no more than four times the file and an
  // allowance, and says where it stops.
  void Line(const std::string& text) {
    if (FFull) return;
    const auto size = static_cast<int64_t>(text.size()) + 1;
    if (size + kStopLineRoom > FLeft) {
      FFull = true;
      FAddLine("(the summary stops here: the rest would say more than four times the file's " +
               GroupedText(FFiff.StreamSize()) + " bytes)");
      return;
    }
    FLeft -= size;
    FAddLine(text);
  }

  void Header(const char* text) {
    Line("");
    Line(text);
  }

  // Each date of the recording gets a section of its own; the name line
  // follows them with what the file says of the person.
  void AddGeneralSection() {
    const TSubject& s = FIndex.Subject();
    for (const TMeasurementDate& date : s.Dates) {
      if (FFull) return;
      Header("****** general information ******");
      Line("measured date = " + DateText(date));
    }
    const std::string first = Text(s.FirstName);
    if (first.empty()) return;
    const std::string middle = Text(s.MiddleName);
    Line(first + " " + (middle.empty() ? "" : middle + " ") + Text(s.LastName) + PersonText(s));
  }

  // Experimenters, a blank for each birth day, sex and hand in file order,
  // and the age where it is reckoned.
  std::string PersonText(const TSubject& s) {
    const std::optional<TPlacedAge> age = SummaryAge(s);
    bool age_placed = !age;
    std::string text;
    for (const TPersonFact& fact : s.Facts) {
      if (!age_placed && fact.Tag > age->AfterTag) {
        text += std::to_string(age->Years);
        age_placed = true;
      }
      switch (fact.Kind) {
        case TPersonFact::TKind::Experimenter: text += " by " + FFiff.TagText(fact.Tag); break;
        case TPersonFact::TKind::BirthDay: text += " "; break;  // the day itself shows only as the age
        case TPersonFact::TKind::Sex: text += SummarySexText(fact.Value); break;
        case TPersonFact::TKind::Hand: text += SummaryHandText(fact.Value); break;
      }
    }
    if (!age_placed) text += std::to_string(age->Years);
    return text;
  }

  std::string Text(int32_t tag) { return tag == kNoTag ? std::string() : FFiff.TagText(tag); }

  // A vector shows only after a channel name list. The bracket stays in the
  // name: a later vector without a new name repeats it in front of its own.
  void AddProjectionSection() {
    bool header_pending = true;
    int32_t name_tag = kNoTag;
    std::string name;
    for (const TProjection& p : FIndex.Projections()) {
      if (FFull) return;
      if (!p.AfterNameList) continue;
      if (header_pending) {
        Header("****** SSP informatin ******");
        header_pending = false;
      }
      if (p.NameTag != name_tag) {
        name_tag = p.NameTag;
        name = Text(name_tag);
      }
      name += " [" + std::to_string(p.Values) + "x1]";
      Line(name);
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
    const std::string text = Count("cardinal=", cardinal) + Count(",HPI=", hpi) + Count(",EEG=", eeg) +
                             Count(",extra=", extra) + Count(",\?\?\?=", other);
    if (text.empty()) return;
    Header("****** digitized points informatin ******");
    Line(text);
  }

  void AddChannelSection() {
    int nm122 = 0, pla = 0, mag = 0, sti = 0, eeg = 0, dip = 0, gof = 0, other = 0;
    for (const int32_t r : FIndex.Channels().Counted) {
      const TChannelInfo channel = FIndex.Channels().Info(FFiff, static_cast<size_t>(r));
      const bool meg = channel.Kind == chkind::Meg;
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
    if (nm122 > 0) text = Count("NM-122=", nm122);
    if (pla > 0) text = Count("PLA=", pla);
    text += Count(",MAG=", mag) + Count(",STI=", sti) + Count(",EEG=", eeg);
    if (dip > 0) text = Count("dip=", dip);
    text += Count(",gof=", gof) + Count(",\?\?\?=", other);
    if (text.empty()) return;
    Header("****** channel informatin ******");
    Line(text);
    const std::string bad = BadPositions();
    Line(bad.empty() ? "no bad channel" : "bad channel: " + bad);
  }

  // Each bad-channel tag fills the table from its first slot; an entry that
  // is not -1 marks the channel at that position (counted from 1). Entries
  // beyond the table are ignored. The channels a name list gives join them.
  std::string BadPositions() {
    std::array<int32_t, kBadChannelSlots> bad;
    bad.fill(kBadChannelUnused);
    for (const int32_t i : FIndex.BadChannelTags()) {
      const int64_t n = std::min<int64_t>(FFiff.DataBytesInFile(i) / 4, kBadChannelSlots);
      FFiff.SeekData(i);
      for (int64_t j = 0; j < n; ++j) bad[static_cast<size_t>(j)] = FFiff.ReadInt();
    }
    std::vector<int32_t> positions = FIndex.BadChannelNames().NamePositions;
    for (size_t j = 0; j < bad.size() && bad[j] != kBadChannelUnused; ++j) {
      if (bad[j] != kGoodChannel) positions.push_back(static_cast<int32_t>(j) + 1);
    }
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
      samples += FFiff.DataBytesInFile(i) / (width * int64_t{channels});
      data_freq = FIndex.SamplingFrequencyAt(i);
    }
    if (samples == 0) return;
    Header("****** raw data ******");
    Line(BandpassLine(raw.HighPass, raw.LowPass));
    Line("Total " + FormatFloat("0.0", static_cast<double>(samples) / data_freq) + " sec");
    if (raw.LastSkipTag != kNoTag) Line("data skip is " + Unsigned(FFiff.TagInt(raw.LastSkipTag).value()));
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
    for (int32_t i = 0; i < FFiff.TagCount() && !FFull; ++i) {
      // A value tag cut short is taken as absent.
      const int32_t tag_kind = FFiff.Tag(i).Kind;
      if (ValueKind(tag_kind) && !FFiff.TagHolds(i, 4)) continue;
      switch (tag_kind) {
        case kind::Comment: label = FFiff.TagText(i); break;
        case kind::Nave:
          averages = FFiff.TagInt(i).value();
          channel_counter = 0;
          break;
        case kind::LowPass:
          low_pass = FFiff.TagFloat(i).value();
          band_pending = true;
          break;
        case kind::HighPass: high_pass = FFiff.TagFloat(i).value(); break;
        case kind::AveSamples: response_samples = FFiff.TagInt(i).value(); break;
        case kind::HpiGoodness: {
          // Values beyond the table are ignored.
          const int64_t n = std::min<int64_t>(FFiff.DataBytesInFile(i) / 4, kGoodnessSlots);
          FFiff.SeekData(i);
          for (int64_t j = 0; j < n; ++j) goodness[static_cast<size_t>(j)] = static_cast<float>(FFiff.ReadFloat());
          break;
        }
        case kind::HpiGoodnessLimit: limit = static_cast<float>(FFiff.TagFloat(i).value()); break;
        case kind::HpiCoilNo:
          label = "HPI" + Unsigned(FFiff.TagInt(i).value());
          channel_counter = 0;
          break;
        case kind::AveData:
          if (channel_counter++ > 0) break;
          if (header_pending) Header("****** averaged informatin ******");
          header_pending = false;
          if (band_pending) Line(BandpassLine(high_pass, low_pass));
          band_pending = false;
          Line(AverageLine(label, averages, FIndex.AverageTimingAt(i), response_samples, goodness, limit));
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
    const int64_t last = timing.LastSample > timing.FirstSample ? int64_t{timing.LastSample} - timing.FirstSample
                                                                : int64_t{responseSamples} - 1;
    std::string text = label + " " + FormatFloat("0.0", timing.At(0)) + "..." + FormatFloat("0.0", timing.At(last)) +
                       "msec(" + std::to_string(averages) + "ave " + FormatFloat("0.000", timing.SFreq) + "Hz)";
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
    for (int32_t i = 0; i < FFiff.TagCount() && !FFull; ++i) {
      const int32_t tag_kind = FFiff.Tag(i).Kind;
      // A value tag cut short is taken as absent.
      const std::optional<int32_t> integer = ValueKind(tag_kind) ? FFiff.TagInt(i) : std::nullopt;
      if (!integer) continue;
      switch (tag_kind) {
        case kind::BemSurfId:
          Header("****** BEM model ******");
          if (!coordination.empty()) Line(coordination);
          Line(BemSurfaceName(*integer));
          break;
        case kind::BemNodeCount: Line("number of nodes = " + Unsigned(*integer)); break;
        case kind::BemTriCount: Line("number of triangle = " + Unsigned(*integer)); break;
        case kind::BemApprox:
          Line(*integer == bemapprox::Constant ? "constant potential approach"
               : *integer == bemapprox::Linear ? "linear potential approach"
                                               : "??? approach");
          break;
        case kind::BemCoordFrame: coordination = "coordination = " + FrameName(*integer); break;
        case kind::BemSigma: Line("conductivity = " + FormatFloat("0.0", FFiff.TagFloat(i).value())); break;
        default: break;
      }
    }
  }

  TFiff& FFiff;
  const TRecordingIndex& FIndex;
  const std::function<void(const std::string&)>& FAddLine;
  bool FWithSubject;
  int64_t FLeft = 0;  // what may still be said
  bool FFull = false;
};

}  // namespace

void MakeSummary(TFiff& fiff, const TRecordingIndex& index, const std::function<void(const std::string&)>& addLine,
                 bool withSubject) {
  TSummary(fiff, index, addLine, withSubject).Make();
}

}  // namespace quorvel

// The summary report: the file's name and size, then one section per kind of
// content, each built by its own pass over the tag table in file order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "fiff/codes.h"
#include "fiff/fiff.h"
#include "fiff/records.h"
#include "fiff/tag_kinds.h"
#include "platform/format.h"

namespace quorvel {

namespace {

constexpr size_t kBadChannelSlots = 1000;
constexpr int32_t kBadChannelUnused = -999;  // a slot no bad-channel tag filled
constexpr int32_t kGoodChannel = -1;
constexpr size_t kGoodnessSlots = 10;
constexpr int32_t kMatrixTrailerBytes = 12;  // dimensions after a matrix's values

std::string Unsigned(int32_t value) { return std::to_string(static_cast<uint32_t>(value)); }

// The text of a counter when it is above 0.
std::string Count(const std::string& label, int n) {
  return n > 0 ? label + std::to_string(n) : std::string();
}

std::string BandpassLine(double highPass, double lowPass) {
  return "bandpass filter(" + FormatFloat("0.000", highPass) + "..." + FormatFloat("0.000", lowPass) +
         "Hz)";
}

}  // namespace

void TFiff::MakeSummary() {
  FLines.clear();
  const double kilobytes = static_cast<double>(StreamSize()) / 1024.0;
  if (FOnDisk) {
    FLines.push_back(FFileName + " (" + FormatFloat("#,###,##0,0", kilobytes) +
                     "KB) is loaded on FileStream.");
  } else {
    FLines.push_back(FFileName + " (" + FormatFloat("#,###,##0.0", kilobytes) + "kB) is loaded.");
  }
  AddGeneralSection();
  AddProjectionSection();
  AddDigitizedPointSection();
  AddChannelSection();
  AddRawDataSection();
  AddAverageSection();
  AddBemSection();
}

void TFiff::AddGeneralSection() {
  std::string measured, birth, first, middle, last, tail;
  TDateTimeFields measured_at;
  std::optional<TDateTimeFields> born;
  bool age_done = false;
  // The age goes into the tail where the later of the two date tags lies.
  auto age_step = [&] {
    if (measured.empty() || birth.empty() || age_done || !born) return;
    tail += std::to_string(AgeInYears(measured_at, *born));
    age_done = true;
  };
  for (int32_t i = 0; i < FTagCount; ++i) {
    std::string line;
    switch (Tag(i).Kind) {
      case kind::MeasDate:
        FLines.push_back("");
        FLines.push_back("****** general information ******");
        SeekData(i);
        measured = SecondsDateText(&measured_at);
        line = "measured date = " + measured;
        age_step();
        break;
      case kind::Experimenter:
        tail += " by " + TagText(i);
        break;
      case kind::FirstName:
        first = TagText(i);
        break;
      case kind::MiddleName:
        middle = TagText(i);
        break;
      case kind::LastName:
        last = TagText(i);
        break;
      case kind::BirthDay:
        tail += " ";
        SeekData(i);
        birth = JulianDateText(&born);
        age_step();
        break;
      case kind::Sex:
        tail += TagInt(i) == subject::Male ? "M" : "F";
        break;
      case kind::Hand:
        tail += TagInt(i) == subject::RightHanded ? "(R)" : "(L)";
        break;
      default:
        break;
    }
    if (!line.empty()) FLines.push_back(line);
  }
  if (first.empty()) return;
  if (!middle.empty()) {
    FLines.push_back(first + " " + middle + " " + last + tail);
  } else {
    FLines.push_back(first + " " + last + tail);
  }
}

void TFiff::AddProjectionSection() {
  std::string name;
  bool name_list_seen = false;
  bool header_pending = true;
  for (int32_t i = 0; i < FTagCount; ++i) {
    const TTagEntry& e = Tag(i);
    if (e.Kind == kind::SFreq) return;
    if (e.Kind == kind::Comment || e.Kind == kind::Name) {
      name = TagText(i);
    } else if (e.Kind == kind::ProjChNameList) {
      name_list_seen = true;
    } else if (e.Kind == kind::ProjVectors && name_list_seen) {
      if (header_pending) {
        FLines.push_back("");
        FLines.push_back("****** SSP informatin ******");
        header_pending = false;
      }
      // The bracket stays in the name: a later vector without a new name
      // repeats it in front of its own.
      // Only the values the file holds count.
      const int64_t values = std::min<int64_t>((int64_t{e.Size} - kMatrixTrailerBytes) / 4, DataBytesInFile(i) / 4);
      name += " [" + std::to_string(values) + "x1]";
      FLines.push_back(name);
      name_list_seen = false;
    }
  }
}

void TFiff::AddDigitizedPointSection() {
  int cardinal = 0, hpi = 0, eeg = 0, extra = 0, other = 0;
  bool slopes_seen = false;
  for (int32_t i = 0; i < FTagCount; ++i) {
    const int32_t k = Tag(i).Kind;
    if (k == kind::HpiSlopes) slopes_seen = true;
    // Points before the first HPI slopes are not counted.
    if (k != kind::DigPoint || !slopes_seen) continue;
    switch (ReadDigitizedPoint(*this, i).Kind) {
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
  FLines.push_back("");
  FLines.push_back("****** digitized points informatin ******");
  FLines.push_back(text);
}

void TFiff::AddChannelSection() {
  int nm122 = 0, pla = 0, mag = 0, sti = 0, eeg = 0, dip = 0, gof = 0, other = 0;
  int32_t highest_scan = 0;
  std::array<int32_t, kBadChannelSlots> bad;
  bad.fill(kBadChannelUnused);
  for (int32_t i = 0; i < FTagCount; ++i) {
    const TTagEntry& e = Tag(i);
    if (e.Kind == kind::ChInfo) {
      const TChannelInfo channel = ReadChannelInfo(*this, i);
      // A repeated set of channel information is not counted again.
      if (channel.ScanNo <= highest_scan) continue;
      highest_scan = channel.ScanNo;
      const bool meg = channel.Kind == chkind::Meg;
      if (meg && channel.CoilType == coil::Nm122) ++nm122;
      else if (meg && channel.CoilType == coil::Planar) ++pla;
      else if (meg && channel.CoilType == coil::Magnetometer) ++mag;
      else if (channel.Kind == chkind::Eeg) ++eeg;
      else if (channel.Kind == chkind::Stim) ++sti;
      else if (channel.Kind == chkind::Dipole) ++dip;
      else if (channel.Kind == chkind::Goodness) ++gof;
      else ++other;
    } else if (e.Kind == kind::BadChannels) {
      // Entries beyond the table are ignored.
      const int64_t n = std::min<int64_t>(DataBytesInFile(i) / 4, kBadChannelSlots);
      SeekData(i);
      for (int64_t j = 0; j < n; ++j) bad[static_cast<size_t>(j)] = ReadInt();
    }
  }
  // Counts of one system replace what the counts before them gave.
  std::string text;
  if (nm122 > 0) text = Count("NM-122=", nm122);
  if (pla > 0) text = Count("PLA=", pla);
  text += Count(",MAG=", mag) + Count(",STI=", sti) + Count(",EEG=", eeg);
  if (dip > 0) text = Count("dip=", dip);
  text += Count(",gof=", gof) + Count(",\?\?\?=", other);
  if (text.empty()) return;
  FLines.push_back("");
  FLines.push_back("****** channel informatin ******");
  FLines.push_back(text);
  std::string list;
  for (size_t j = 0; j < bad.size() && bad[j] != kBadChannelUnused; ++j) {
    if (bad[j] != kGoodChannel) list += std::to_string(j + 1) + " ";
  }
  FLines.push_back(list.empty() ? "no bad channel" : "bad channel: " + list);
}

void TFiff::AddRawDataSection() {
  int32_t channels = 1;
  double sfreq = 1.0, data_freq = 1.0, low_pass = 0.0, high_pass = 0.0;
  int64_t samples = 0;
  std::string skip_line;
  for (int32_t i = 0; i < FTagCount; ++i) {
    const TTagEntry& e = Tag(i);
    switch (e.Kind) {
      case kind::NChan:
        channels = TagInt(i);
        break;
      case kind::SFreq:
        sfreq = TagFloat(i);
        break;
      case kind::LowPass:  // the first non-zero value stays
        if (low_pass == 0.0) low_pass = TagFloat(i);
        break;
      case kind::HighPass:
        if (high_pass == 0.0) high_pass = TagFloat(i);
        break;
      case kind::DataBuffer:
        // A buffer after a channel count that is not positive has no samples
        // to count.
        if (channels <= 0) break;
        samples += DataBytesInFile(i) / (2 * int64_t{channels});
        data_freq = sfreq;
        break;
      case kind::DataSkip:
        skip_line = "data skip is " + Unsigned(TagInt(i));
        break;
      default:
        break;
    }
  }
  if (samples == 0) return;
  FLines.push_back("");
  FLines.push_back("****** raw data ******");
  FLines.push_back(BandpassLine(high_pass, low_pass));
  FLines.push_back("Total " + FormatFloat("0.0", static_cast<double>(samples) / data_freq) + " sec");
  if (!skip_line.empty()) FLines.push_back(skip_line);
}

void TFiff::AddAverageSection() {
  double sfreq = 1.0;
  std::string label;
  int32_t averages = 0, channel_counter = 0, first_sample = 0, last_sample = 0, response_samples = 0;
  double low_pass = 0.0, high_pass = 0.0, first_time = 0.0;
  std::array<float, kGoodnessSlots> goodness{};
  float limit = 1.0f;
  bool header_pending = true, band_pending = false;

  auto add_average_line = [&] {
    if (header_pending) {
      FLines.push_back("");
      FLines.push_back("****** averaged informatin ******");
      header_pending = false;
    }
    if (band_pending) {
      FLines.push_back(BandpassLine(high_pass, low_pass));
      band_pending = false;
    }
    static const char* const kCoils[] = {"HPI1", "HPI2", "HPI3", "HPI4", "HPI5", "HPI6"};
    size_t coil_index = std::size(kCoils);
    for (size_t c = 0; c < std::size(kCoils); ++c) {
      if (label == kCoils[c]) coil_index = c;
    }
    double from_ms, to_ms;
    if (first_sample < last_sample) {
      from_ms = first_sample / sfreq * 1000;
      to_ms = last_sample / sfreq * 1000;
    } else {
      from_ms = first_time * 1000;
      to_ms = ((int64_t{response_samples} - 1) / sfreq + first_time) * 1000;
    }
    std::string text = label + " " + FormatFloat("0.0", from_ms) + "..." + FormatFloat("0.0", to_ms) +
                       "msec(" + std::to_string(averages) + "ave " + FormatFloat("0.000", sfreq) + "Hz)";
    if (coil_index < std::size(kCoils)) {
      const float g = goodness[coil_index];
      const char* relation = g > limit ? " > " : g == limit ? " = " : " < ";
      text += "   GOF " + FormatFloat("0.00", double{g} * 100) + "%" + relation +
              FormatFloat("0.00", double{limit} * 100) + "%";
    }
    FLines.push_back(text);
    label.clear();
  };

  for (int32_t i = 0; i < FTagCount; ++i) {
    const TTagEntry& e = Tag(i);
    switch (e.Kind) {
      case kind::SFreq: sfreq = TagFloat(i); break;
      case kind::Comment: label = TagText(i); break;
      case kind::Nave:
        averages = TagInt(i);
        channel_counter = 0;
        break;
      case kind::FirstSample: first_sample = TagInt(i); break;
      case kind::LastSample: last_sample = TagInt(i); break;
      case kind::LowPass:
        low_pass = TagFloat(i);
        band_pending = true;
        break;
      case kind::HighPass: high_pass = TagFloat(i); break;
      case kind::AveSamples: response_samples = TagInt(i); break;
      case kind::FirstTime: first_time = TagFloat(i); break;
      case kind::HpiGoodness: {
        // Values beyond the table are ignored.
        const int64_t n = std::min<int64_t>(DataBytesInFile(i) / 4, kGoodnessSlots);
        SeekData(i);
        for (int64_t j = 0; j < n; ++j) goodness[static_cast<size_t>(j)] = static_cast<float>(ReadFloat());
        break;
      }
      case kind::HpiGoodnessLimit: limit = static_cast<float>(TagFloat(i)); break;
      case kind::HpiCoilNo:
        label = "HPI" + Unsigned(TagInt(i));
        channel_counter = 0;
        break;
      case kind::AveData:
        // One line per average, at its first channel.
        if (channel_counter == 0) add_average_line();
        ++channel_counter;
        break;
      default:
        break;
    }
  }
}

void TFiff::AddBemSection() {
  std::string coordination;  // shown under every later surface header
  for (int32_t i = 0; i < FTagCount; ++i) {
    switch (Tag(i).Kind) {
      case kind::BemSurfId:
        FLines.push_back("");
        FLines.push_back("****** BEM model ******");
        if (!coordination.empty()) FLines.push_back(coordination);
        SeekData(i);
        FLines.push_back(BemSurfaceText());
        break;
      case kind::BemNodeCount:
        FLines.push_back("number of nodes = " + Unsigned(TagInt(i)));
        break;
      case kind::BemTriCount:
        FLines.push_back("number of triangle = " + Unsigned(TagInt(i)));
        break;
      case kind::BemApprox: {
        const int32_t approx = TagInt(i);
        FLines.push_back(approx == bemapprox::Constant ? "constant potential approach"
                         : approx == bemapprox::Linear ? "linear potential approach"
                                                       : "??? approach");
        break;
      }
      case kind::BemCoordFrame:
        SeekData(i);
        coordination = "coordination = " + FrameText();
        break;
      case kind::BemSigma:
        FLines.push_back("conductivity = " + FormatFloat("0.0", TagFloat(i)));
        break;
      default:
        break;
    }
  }
}

}  // namespace quorvel

// What analysis needs beside the samples, written after "raw_data" in every
// output file: the channels in raw_data's row order (whole names, types,
// units, coils), where each part lies in the recording's own count of
// samples and where samples are missing, the annotations and events, the
// kinds of the digitised points, the measurement date in UTC, and which file
// of which measurement the part comes from.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "convert/output_names.h"
#include "convert/steps.h"
#include "fiff/records.h"
#include "fiff/subject_texts.h"
#include "fiff/tag_kinds.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The channel record of a row of raw_data, read from its tag; none past the
// records.
std::optional<TChannelInfo> RecordOfRow(const TStepInput& in, int32_t row) {
  const TChannels& channels = in.Index.Channels();
  if (static_cast<size_t>(row) >= channels.Records.size()) return std::nullopt;
  return channels.Info(in.Source, static_cast<size_t>(row));
}

// A cell per row of raw_data, given by the row's channel record; rows past
// the records get none's text. Made a cell at a time: a damaged file may
// give far more rows than records.
template <typename Text>
TVariable RowCells(const std::string& name, const TStepInput& in, Text text, const char* none) {
  return CellVariable(name, static_cast<size_t>(in.Index.Raw().Channels), [&in, text, none](size_t row) {
    const std::optional<TChannelInfo> info = RecordOfRow(in, static_cast<int32_t>(row));
    return info ? text(*info) : std::string(none);
  });
}

// The seconds and microseconds of a measurement date, in ISO 8601 UTC with
// microseconds: "2002-12-03T19:01:10.720100Z".
std::string IsoUtc(int64_t seconds, int64_t microseconds) {
  seconds += microseconds / 1000000;
  microseconds %= 1000000;
  if (microseconds < 0) {
    microseconds += 1000000;
    --seconds;
  }
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days since 1970-01-01 to the civil date, in the proleptic Gregorian calendar.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  const int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
  const int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 "T%02" PRId64 ":%02" PRId64 ":%02" PRId64
                                   ".%06" PRId64 "Z",
                year, month, day, rest / 3600, rest / 60 % 60, rest % 60, microseconds);
  return text;
}

// A date in seconds and microseconds.
struct TStamp {
  int64_t Seconds = 0;
  int64_t Microseconds = 0;
  double Value() const { return static_cast<double>(Seconds) + static_cast<double>(Microseconds) * 1e-6; }
};

// The recording's date in UTC: the seconds, and the microseconds where the
// tag holds them.
std::optional<TStamp> RecordingDate(const TStepInput& in) {
  const std::optional<TMeasurementDate> date = FirstDate(in.Index.Subject());
  if (!date) return std::nullopt;
  return TStamp{date->Seconds, date->Microseconds};
}

// The identifier the measurement goes by, where the file holds it whole.
std::optional<TIdentifier> MeasurementIdentifier(const TStepInput& in) {
  const int32_t tag = in.Index.Identifiers().Chosen();
  if (tag == kNoTag || in.Source.DataBytesInFile(tag) < TIdentifier::kBytes) return std::nullopt;
  return ReadIdentifierOf(in.Source, tag);
}

// Values of a tag of singles, as far as the file holds them.
std::vector<float> Singles(const TStepInput& in, int32_t tag) {
  std::vector<float> values;
  if (tag == kNoTag) return values;
  const int64_t n = in.Source.DataBytesInFile(tag) / 4;
  in.Source.SeekData(tag);
  for (int64_t k = 0; k < n; ++k) values.push_back(static_cast<float>(in.Source.ReadFloat()));
  return values;
}

}  // namespace

void ChannelDescriptions(const TStepInput& in, const TVariableSink& put) {
  const TRecordingIndex& index = in.Index;
  if (!index.Raw().HasData()) return;
  const int32_t n = index.Raw().Channels;
  put(RowCells(varname::ChanLabels, in, [](const TChannelInfo& c) { return c.FullName; }, ""));
  put(RowCells(varname::ChanTypes, in, [](const TChannelInfo& c) { return c.TypeName(); }, "unknown"));
  put(RowCells(varname::ChanUnits, in, [](const TChannelInfo& c) { return c.CalibratedUnit(); }, ""));
  put(NumericVariable(varname::CoilTypes, TMatClass::Double, {.Rows = 1, .Columns = n}, [&in, n](TMatArray& coils) {
            for (int32_t row = 0; row < n; ++row) {
              const std::optional<TChannelInfo> info = RecordOfRow(in, row);
              coils.PutDouble(info ? static_cast<double>(info->CoilType) : kNaN);
            }
          }));
}

void SampleNumbers(const TStepInput& in, const TVariableSink& put) {
  if (!in.Index.Raw().HasData() || in.Portions == nullptr) return;
  const auto first_sample = static_cast<double>(PartFirstSample(in));
  put(NumericVariable(varname::FirstSample, TMatClass::Double, {.Rows = 1, .Columns = 1},
                      [first_sample](TMatArray& value) { value.PutDouble(first_sample); }));
  std::vector<std::pair<double, double>> gaps;  // (column, samples missing)
  ForEachPartGap(in, [&gaps](const TPartGap& gap) {
    gaps.emplace_back(static_cast<double>(gap.Column), static_cast<double>(gap.Missing));
  });
  if (gaps.empty()) return;
  put(NumericVariable(varname::DataGaps, TMatClass::Double, {.Rows = static_cast<int32_t>(gaps.size()), .Columns = 2},
                      [gaps](TMatArray& matrix) {
                        for (const auto& gap : gaps) matrix.PutDouble(gap.first);
                        for (const auto& gap : gaps) matrix.PutDouble(gap.second);
                      }));
}

// Onsets in seconds from the file's first sample: from the time they count
// from (the annotations' own origin, else the measurement date, which is
// also the time of sample 0).
void AnnotationVariables(const TStepInput& in, const TVariableSink& put) {
  const TAnnotationTags& tags = in.Index.Annotations();
  if (tags.Onsets == kNoTag || tags.Ends == kNoTag) return;
  const std::vector<float> onsets = Singles(in, tags.Onsets);
  const std::vector<float> ends = Singles(in, tags.Ends);
  const size_t n = std::min(onsets.size(), ends.size());
  std::vector<std::string> labels;
  if (tags.Labels != kNoTag) {
    const std::string list = in.Source.TagText(tags.Labels);
    for (size_t from = 0; from <= list.size() && !list.empty();) {
      const size_t colon = std::min(list.find(':', from), list.size());
      std::string label = list.substr(from, colon - from);
      // A colon inside a label is written as "{COLON}".
      for (size_t at = label.find("{COLON}"); at != std::string::npos; at = label.find("{COLON}", at + 1)) {
        label.replace(at, 7, ":");
      }
      labels.push_back(label);
      from = colon + 1;
    }
  }
  labels.resize(n);
  double shift = 0.0;
  const std::optional<TStamp> measured = RecordingDate(in);
  if (tags.Origin != kNoTag && measured) {
    const int64_t held = in.Source.DataBytesInFile(tags.Origin);
    in.Source.SeekData(tags.Origin);
    const auto read_double = [&in] {
      uint8_t b[8];
      in.Source.ReadBytes(b, 8);
      uint64_t bits = 0;
      for (const uint8_t byte : b) bits = bits << 8 | byte;
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    };
    if (in.Source.Tag(tags.Origin).Type == fifftype::Double && held >= 8) {
      const double seconds = read_double();
      const double microseconds = held >= 16 ? read_double() : 0.0;
      shift = (seconds - static_cast<double>(measured->Seconds)) +
              (microseconds - static_cast<double>(measured->Microseconds)) * 1e-6;
    }
  }
  const TRawData& raw = in.Index.Raw();
  const double first_time = raw.HasData() ? static_cast<double>(raw.FirstSample) / raw.SFreq : 0.0;
  std::vector<double> onset_seconds, durations;
  for (size_t k = 0; k < n; ++k) {
    onset_seconds.push_back(static_cast<double>(onsets[k]) + shift - first_time);
    // As the values are stored: the duration of singles.
    durations.push_back(static_cast<double>(ends[k] - onsets[k]));
  }
  const auto column = [](std::vector<double> values) {
    return [values](TMatArray& array) {
      for (const double value : values) array.PutDouble(value);
    };
  };
  const int32_t rows = static_cast<int32_t>(n);
  put(NumericVariable(varname::AnnotOnsets, TMatClass::Double, {.Rows = rows, .Columns = 1}, column(onset_seconds)));
  put(NumericVariable(varname::AnnotDurations, TMatClass::Double, {.Rows = rows, .Columns = 1}, column(durations)));
  put(CellVariable(varname::AnnotLabels, labels));
}

void EventListVariable(const TStepInput& in, const TVariableSink& put) {
  const int32_t tag = in.Index.EventListTag();
  if (tag == kNoTag) return;
  const int64_t rows = in.Source.DataBytesInFile(tag) / 12;
  put(NumericVariable(varname::EventList, TMatClass::Double, {.Rows = static_cast<int32_t>(rows), .Columns = 3},
                          [&in, tag, rows](TMatArray& events) {
                            for (int64_t column = 0; column < 3; ++column) {
                              for (int64_t row = 0; row < rows; ++row) {
                                in.Source.SetPosition(in.Source.DataPosition(tag) + 12 * row + 4 * column);
                                events.PutDouble(in.Source.ReadInt());
                              }
                            }
                          }));
}

void DigitizedKinds(const TStepInput& in, const TVariableSink& put) {
  const std::vector<TPointRecord>& points = in.Index.Points();
  if (points.empty()) return;
  const TMatDims dims{.Rows = static_cast<int32_t>(points.size()), .Columns = 2};
  put(NumericVariable(varname::DigitKinds, TMatClass::Double, dims, [&points](TMatArray& kinds) {
    for (const TPointRecord& p : points) kinds.PutDouble(p.Whole ? p.Point.Kind : kNaN);
    for (const TPointRecord& p : points) kinds.PutDouble(p.Whole ? p.Point.Ident : kNaN);
  }));
}

// The recording's first date; without one, the time of the identifier the
// measurement goes by, unless it is the stamp that stands for no date.
void MeasurementDateUtc(const TStepInput& in, const TVariableSink& put) {
  std::optional<TStamp> stamp = RecordingDate(in);
  if (!stamp) {
    if (const std::optional<TIdentifier> id = MeasurementIdentifier(in)) {
      if (!(id->Seconds == 0 && id->Microseconds == std::numeric_limits<int32_t>::max())) {
        stamp = TStamp{id->Seconds, id->Microseconds};
      }
    }
  }
  if (!stamp) return;
  put(TextVariable(varname::MeasDateUtc, IsoUtc(stamp->Seconds, stamp->Microseconds)));
}

// A compressed file is named as the file it holds, as its outputs are.
std::string SourceFileName(const TStepInput& in) {
  return FileNameOf(NamedAfter(in.Index.FileName(), in.Source.Compressed()));
}

void FileIdentity(const TStepInput& in, const TVariableSink& put) {
  put(TextVariable(varname::SourceFile, SourceFileName(in)));
  if (!in.Index.Raw().NextFile.empty()) put(TextVariable(varname::NextFile, in.Index.Raw().NextFile));
  if (const std::optional<TIdentifier> id = MeasurementIdentifier(in)) {
    char text[64];
    std::snprintf(text, sizeof text, "%08X:%08X %d.%06d", static_cast<uint32_t>(id->Machine1),
                  static_cast<uint32_t>(id->Machine2), id->Seconds, id->Microseconds);
    // The identifier holds the time of the measurement: its row has it
    // replaced by a digest without the subject, still the same in every file
    // of the measurement.
    put(TextVariable(varname::MeasId, text));
  }
}

}  // namespace quorvel

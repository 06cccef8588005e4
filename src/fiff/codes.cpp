// Texts of the codes, dates and byte strings held in FIFF tag data.
#include "fiff/codes.h"

#include <cstdio>

#include "fiff/records.h"
#include "fiff/tag_kinds.h"

namespace quorvel {

namespace {

struct TCodeName {
  int32_t Code;
  const char* Name;
};

template <size_t N>
std::string NameOf(const TCodeName (&table)[N], int32_t code) {
  for (const TCodeName& entry : table) {
    if (entry.Code == code) return entry.Name;
  }
  return "???";
}

const TCodeName kFrames[] = {
    {frame::Unknown, "unknown"}, {frame::Device, "device"},     {frame::Isotrak, "isotrak"},
    {frame::Hpi, "HPI"},         {frame::Head, "head"},         {frame::Mri, "MRI"},
    {frame::MriSlice, "MRI slice"}, {frame::MriDisplay, "MRI display"},
};

const TCodeName kProjectionKinds[] = {
    {0, "none"},           {1, "field"},
    {2, "dipole fixed"},   {3, "dipole rotated"},
    {4, "homogeneous gradient"}, {5, "homogeneous field"},
};

const TCodeName kPixelEncodings[] = {
    {0, "unknown"},    {1, "byte"},  {2, "word"},
    {3, "swap word"},  {4, "float"}, {5, "byte indexed color"},
    {6, "byte RGB color"}, {7, "byte RLE RGB color"}, {8, "bit RLE"},
};

const TCodeName kMriSources[] = {
    {0, "unknown"},   {1, "Magnetom short"},   {2, "Magnetom long"}, {3, "Merit"},
    {4, "Signa"},     {5, "pixel raw"},        {6, "pixel raw packed"},
    {7, "magnetom new"}, {8, "fiff"},          {9, "ACR newA"},      {10, "Dicom 3"},
};

const TCodeName kBemSurfaces[] = {
    {-1, "unknown"}, {1, "brain"},  {2, "CSF"},   {3, "skull"},   {4, "head"},
    {11, "blood"},   {12, "heart"}, {13, "lungs"}, {14, "torso"},
    {21, "NM122"},   {22, "unit sphere"}, {23, "VV"},
};

const TCodeName kBlockKinds[] = {
    {block::Meas, "meas"},
    {block::MeasInfo, "meas_info"},
    {block::RawData, "raw_data"},
    {block::ProcessedData, "processed_data"},
    {block::Evoked, "evoked"},
    {block::Aspect, "aspect"},
    {block::Subject, "subject"},
    {block::SubjectAlt, "subject"},
    {block::Isotrak, "isotrak"},
    {block::HpiMeas, "HPI_meas"},
    {block::HpiCoil, "HPI_coil"},
    {block::Project, "project"},
    {block::ContinuousData, "continuous_data"},
    {block::Void, "void"},
    {block::Events, "events"},
    {block::Index, "index"},
    {block::DacqPars, "dacq_pars"},
    {block::Mri, "MRI"},
    {block::MriSet, "MRI set"},
    {block::MriSlice, "MRI slice"},
    {block::MriScenery, "MRI scenary"},
    {block::MriScene, "MRI scene"},
    {block::MriSeg, "MRI seg"},
    {block::MriSegRegion, "MRI seg_region"},
    {block::Sphere, "sphere"},
    {block::Bem, "BEM"},
    {block::BemSurf, "BEM surface"},
    {block::XfitAux, "xfit auxliary data"},
    {block::XfitProj, "xfit projection"},
    {block::XfitProjItem, "xfit projection item"},
    {block::VolInfo, "vol info"},
    {block::Root, "root"},
};

// Seconds from 1899-12-30 00:00 to 1970-01-01 09:00: measurement dates are
// shown 9 hours after UTC.
constexpr uint32_t kShiftedUnixEpoch = 2209194000u;
// Julian day number of 1899-12-30.
constexpr int32_t kJulianDay18991230 = 2415019;
constexpr uint64_t kSecondsPerDay = 86400;

}  // namespace

int AgeInYears(const TDateTimeFields& moment, const TDateTimeFields& birth) {
  int age = moment.Year - birth.Year;
  if (moment.Month < birth.Month || (moment.Month == birth.Month && moment.Day < birth.Day)) --age;
  return age;
}

std::string HexText(int32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<uint32_t>(value));
  return buf;
}

void AppendPrintable(std::string& text, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] >= 32 && bytes[i] <= 127) text += static_cast<char>(bytes[i]);
  }
}

std::string IdText(const TIdentifier& id) {
  return "ver " + std::to_string(id.Major) + "." + std::to_string(id.Minor) + ". LAN:" + HexText(id.Machine1) +
         " " + HexText(id.Machine2) + " " + SecondsDateText(id.Seconds);
}

TDateTimeFields SecondsMoment(int32_t seconds) {
  // Unsigned 32-bit arithmetic wraps large dates to moments after 1899-12-30.
  const uint32_t since1899 = static_cast<uint32_t>(seconds) + kShiftedUnixEpoch;
  return DateTimeFromSeconds(since1899);
}

std::optional<TDateTimeFields> JulianMoment(int32_t julianDay) {
  if (julianDay < kJulianDay18991230) return std::nullopt;
  const uint64_t days = static_cast<uint64_t>(int64_t{julianDay} - kJulianDay18991230);
  return DateTimeFromSeconds(days * kSecondsPerDay);
}

std::string SecondsDateText(int32_t seconds) { return DateTimeText(SecondsMoment(seconds)); }

std::string JulianDateText(int32_t julianDay) {
  const std::optional<TDateTimeFields> day = JulianMoment(julianDay);
  return day ? DateTimeText(*day) : std::string();
}

std::string BlockKindText(int32_t blockKind) { return NameOf(kBlockKinds, blockKind); }
std::string FrameName(int32_t frame) { return NameOf(kFrames, frame); }
std::string ProjectionKindName(int32_t kind) { return NameOf(kProjectionKinds, kind); }
std::string PixelEncodingName(int32_t encoding) { return NameOf(kPixelEncodings, encoding); }
std::string MriSourceName(int32_t source) { return NameOf(kMriSources, source); }
std::string BemSurfaceName(int32_t surface) { return NameOf(kBemSurfaces, surface); }

}  // namespace quorvel

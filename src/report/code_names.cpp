// Names of the codes held in FIFF tag data, and the identifier's text.
#include "report/code_names.h"

#include "fiff/codes.h"
#include "fiff/tag_kinds.h"

namespace quorvel {

namespace {

// One row of a lookup table: a code and the name shown for it.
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

// Two codes, block::Subject and block::SubjectAlt, share the name "subject", so the name alone
// does not tell them apart.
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

}  // namespace

// Builds the version as Major.Minor, then the two machine words through HexText and the seconds
// through SecondsDateText, in that order and with those separators.
std::string IdText(const TIdentifier& id) {
  return "ver " + std::to_string(id.Major) + "." + std::to_string(id.Minor) + ". LAN:" + HexText(id.Machine1) +
         " " + HexText(id.Machine2) + " " + SecondsDateText(id.Seconds);
}

std::string BlockKindText(int32_t blockKind) { return NameOf(kBlockKinds, blockKind); }
std::string FrameName(int32_t frame) { return NameOf(kFrames, frame); }
std::string ProjectionKindName(int32_t kind) { return NameOf(kProjectionKinds, kind); }
std::string PixelEncodingName(int32_t encoding) { return NameOf(kPixelEncodings, encoding); }
std::string MriSourceName(int32_t source) { return NameOf(kMriSources, source); }
std::string BemSurfaceName(int32_t surface) { return NameOf(kBemSurfaces, surface); }

}  // namespace quorvel

// Names of the codes held in tag data, and the identifier's text.
#include <gtest/gtest.h>

#include "fiff/fiff.h"
#include "fiff/records.h"
#include "report/code_names.h"
#include "support/loaded_fiff.h"

namespace quorvel {
namespace {

using test::LoadBuilt;
using test::TFiffBuilder;
using test::TTempDir;

using TCodeName = std::string (*)(int32_t);

// One row of a lookup check: Table is only a label used when printing the case, Name points at the
// lookup function under test, and Text is the exact string that function must return for Code.
struct TNameCase {
  const char* Table;
  TCodeName Name;
  int32_t Code;
  const char* Text;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when it prints a
// parameter, so a failure shows, say, "bem 0" rather than the raw bytes of the struct and its
// function pointer.
void PrintTo(const TNameCase& c, std::ostream* os) { *os << c.Table << " " << c.Code; }

// Each instance runs once per TNameCase row, so every code becomes a separately reported test.
class NameTableTest : public ::testing::TestWithParam<TNameCase> {};

// The lookup is called through the stored pointer, so this one body checks all five tables.
TEST_P(NameTableTest, CodeGivesItsName) {
  const TNameCase& c = GetParam();
  EXPECT_EQ(c.Name(c.Code), c.Text);
}

const TNameCase kNameCases[] = {
    {"frame", FrameName, 0, "unknown"},
    {"frame", FrameName, 1, "device"},
    {"frame", FrameName, 2, "isotrak"},
    {"frame", FrameName, 3, "HPI"},
    {"frame", FrameName, 4, "head"},
    {"frame", FrameName, 5, "MRI"},
    {"frame", FrameName, 6, "MRI slice"},
    {"frame", FrameName, 7, "MRI display"},
    {"frame", FrameName, 8, "???"},
    {"frame", FrameName, -1, "???"},
    {"projection", ProjectionKindName, 0, "none"},
    {"projection", ProjectionKindName, 1, "field"},
    {"projection", ProjectionKindName, 2, "dipole fixed"},
    {"projection", ProjectionKindName, 3, "dipole rotated"},
    {"projection", ProjectionKindName, 4, "homogeneous gradient"},
    {"projection", ProjectionKindName, 5, "homogeneous field"},
    {"projection", ProjectionKindName, 6, "???"},
    {"pixel", PixelEncodingName, 0, "unknown"},
    {"pixel", PixelEncodingName, 1, "byte"},
    {"pixel", PixelEncodingName, 2, "word"},
    {"pixel", PixelEncodingName, 3, "swap word"},
    {"pixel", PixelEncodingName, 4, "float"},
    {"pixel", PixelEncodingName, 5, "byte indexed color"},
    {"pixel", PixelEncodingName, 6, "byte RGB color"},
    {"pixel", PixelEncodingName, 7, "byte RLE RGB color"},
    {"pixel", PixelEncodingName, 8, "bit RLE"},
    {"pixel", PixelEncodingName, 9, "???"},
    {"source", MriSourceName, 0, "unknown"},
    {"source", MriSourceName, 1, "Magnetom short"},
    {"source", MriSourceName, 2, "Magnetom long"},
    {"source", MriSourceName, 3, "Merit"},
    {"source", MriSourceName, 4, "Signa"},
    {"source", MriSourceName, 5, "pixel raw"},
    {"source", MriSourceName, 6, "pixel raw packed"},
    {"source", MriSourceName, 7, "magnetom new"},
    {"source", MriSourceName, 8, "fiff"},
    {"source", MriSourceName, 9, "ACR newA"},
    {"source", MriSourceName, 10, "Dicom 3"},
    {"source", MriSourceName, 11, "???"},
    {"bem", BemSurfaceName, -1, "unknown"},
    {"bem", BemSurfaceName, 0, "???"},
    {"bem", BemSurfaceName, 1, "brain"},
    {"bem", BemSurfaceName, 2, "CSF"},
    {"bem", BemSurfaceName, 3, "skull"},
    {"bem", BemSurfaceName, 4, "head"},
    {"bem", BemSurfaceName, 5, "???"},
    {"bem", BemSurfaceName, 10, "???"},
    {"bem", BemSurfaceName, 11, "blood"},
    {"bem", BemSurfaceName, 12, "heart"},
    {"bem", BemSurfaceName, 13, "lungs"},
    {"bem", BemSurfaceName, 14, "torso"},
    {"bem", BemSurfaceName, 15, "???"},
    {"bem", BemSurfaceName, 20, "???"},
    {"bem", BemSurfaceName, 21, "NM122"},
    {"bem", BemSurfaceName, 22, "unit sphere"},
    {"bem", BemSurfaceName, 23, "VV"},
    {"bem", BemSurfaceName, 24, "???"},
};

// ValuesIn takes the array by iteration, so adding a row here adds a test with no other change.
INSTANTIATE_TEST_SUITE_P(Tables, NameTableTest, ::testing::ValuesIn(kNameCases));

TEST(BlockKindTextTest, EveryKindAndGaps) {
  const std::pair<int32_t, const char*> cases[] = {
      {100, "meas"},          {101, "meas_info"},       {102, "raw_data"},
      {103, "processed_data"}, {104, "evoked"},         {105, "aspect"},
      {106, "subject"},       {107, "subject"},         {108, "isotrak"},
      {109, "HPI_meas"},      {110, "HPI_coil"},        {111, "project"},
      {112, "continuous_data"}, {113, "???"},           {114, "void"},
      {115, "events"},        {116, "index"},           {117, "dacq_pars"},
      {118, "???"},           {199, "???"},             {200, "MRI"},
      {201, "MRI set"},       {202, "MRI slice"},       {203, "MRI scenary"},
      {204, "MRI scene"},     {205, "MRI seg"},         {206, "MRI seg_region"},
      {207, "???"},           {299, "???"},             {300, "sphere"},
      {301, "???"},           {309, "???"},             {310, "BEM"},
      {311, "BEM surface"},   {312, "xfit auxliary data"}, {313, "xfit projection"},
      {314, "xfit projection item"}, {315, "???"},      {399, "???"},
      {400, "vol info"},      {999, "root"},            {0, "???"},
      {-100, "???"},
  };
  // Streaming the code names the failing row, since a failed comparison alone shows only the two
  // texts.
  for (const auto& [code, text] : cases) EXPECT_EQ(BlockKindText(code), text) << code;
}

// The expected date is nine hours after the UTC time the comment below gives, so the check covers
// the shift as well as the version and machine fields.
TEST(IdTextTest, VersionMachineAndShiftedDate) {
  TTempDir dir;
  auto fiff = LoadBuilt(TFiffBuilder(), dir);
  fiff->SeekData(0);
  // The builder's identifier: version 1.1, machine 12345678 9ABCDEF0,
  // 2004-10-20 18:40:00 UTC.
  EXPECT_EQ(IdText(ReadIdentifier(*fiff)), "ver 1.1. LAN:12345678 9ABCDEF0 2004/10/21 03:40:00");
}

}  // namespace
}  // namespace quorvel

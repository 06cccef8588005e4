// The coil table: which types have coils and whence, and the coils placed
// as FieldTrip's FIFF reading places them (its formula written out here on
// 4 x 4 matrices, as it computes it). coil_geometry_mne_test.py holds them
// against MNE-Python's coil definitions.
#include "convert/coil_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(CoilTable, TypesTheirCoilsAndWhereTheRuleComesFrom) {
  struct TCase {
    int32_t CoilType;
    size_t Coils;  // 0: no definition
    std::string MegType;
    TCoilSource Source;
  };
  const auto FT = TCoilSource::FieldTrip;
  const auto MNE = TCoilSource::MnePointDefinition;
  const std::vector<TCase> cases = {
      {3012, 2, "megplanar", FT}, {2, 2, "megplanar", FT},   {3022, 1, "megmag", FT}, {3024, 1, "megmag", FT},
      {8101, 1, "megmag", FT},    {7001, 2, "megaxial", FT}, {5001, 2, "megaxial", MNE},
      {5001 + 3 * 65536, 2, "megaxial", MNE},  // a CTF gradiometer at compensation grade 3
      {6001, 2, "megaxial", MNE}, {6002, 1, "ref", MNE},     {4005, 2, "ref", MNE},   {3025, 1, "megmag", MNE},
      {3015, 2, "megplanar", MNE}, {3011, 0, "", FT},        {1, 0, "", FT},          {0, 0, "", FT},
      {-1, 0, "", FT},            {65536, 0, "", FT},
  };
  for (const TCase& c : cases) {
    const TCoilDefinition* d = FindCoilDefinition(c.CoilType);
    ASSERT_EQ(d != nullptr, c.Coils > 0) << c.CoilType;
    if (d == nullptr) continue;
    EXPECT_EQ(d->Coils.size(), c.Coils) << c.CoilType;
    EXPECT_EQ(d->MegType, c.MegType) << c.CoilType;
    EXPECT_EQ(d->Source, c.Source) << c.CoilType;
  }
  EXPECT_EQ(CompensationGrade(5001 + 3 * 65536), 3);
  EXPECT_EQ(CompensationGrade(3012), 0);
}

TEST(CoilTable, EveryChannelSumsFieldDifferencesInOrderOfType) {
  int32_t before = -1;
  for (const TCoilDefinition& d : CoilTable()) {
    EXPECT_LT(before, d.CoilType);  // found by halving
    before = d.CoilType;
    double sum = 0;
    for (const TCoilPoint& p : d.Coils) {
      EXPECT_EQ(std::abs(p.Weight), 1.0) << d.CoilType;
      sum += p.Weight;
    }
    EXPECT_EQ(sum, d.Coils.size() == 1 ? 1.0 : 0.0) << d.CoilType;
  }
}

using TMatrix = std::array<std::array<double, 4>, 4>;

TMatrix Multiply(const TMatrix& a, const TMatrix& b) {
  TMatrix c{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) c[i][j] += a[i][k] * b[k][j];
    }
  }
  return c;
}

// FieldTrip: t = dev_head_t.trans * coil_trans; a magnetometer at
// t(1:3,4) + 0.0003 t(1:3,3), a planar gradiometer's coils at that -/+
// 0.0084 t(1:3,1), the babySQUID's at t(1:3,4) and + 0.050 t(1:3,3); each
// oriented t(1:3,3).
TEST(CoilPlacing, AsFieldTripPlacesTheCoilsOfAFiffFile) {
  const std::array<double, 12> location = {0.01,  -0.02, 0.09,  0.8, 0.6,  0.0,
                                           -0.6, 0.8,   0.0,   0.0, 0.0,  1.0};
  TRigidTransform transform;
  const double c = std::cos(0.3), s = std::sin(0.3);
  const double rotation[3][3] = {{c, -s, 0}, {s * 0.8, c * 0.8, -0.6}, {s * 0.6, c * 0.6, 0.8}};
  const double move[3] = {0.002, -0.01, 0.04};
  TMatrix head{}, coil{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      transform.Rotation[i][j] = rotation[i][j];
      head[i][j] = rotation[i][j];
      coil[i][j] = location[3 + 3 * j + i];  // columns: the x, y and normal axes
    }
    transform.Move[i] = move[i];
    head[i][3] = move[i];
    coil[i][3] = location[i];
  }
  head[3][3] = coil[3][3] = 1;
  const TMatrix t = Multiply(head, coil);
  const auto at = [&](double x, double z, int i) { return t[i][3] + z * t[i][2] + x * t[i][0]; };
  struct TCase {
    int32_t CoilType;
    std::vector<std::array<double, 3>> XZWeight;  // FieldTrip's x and normal offsets, weight
  };
  const std::vector<TCase> cases = {
      {3022, {{0, 0.0003, 1}}},
      {3012, {{-0.0084, 0.0003, -1}, {0.0084, 0.0003, 1}}},
      {2, {{-0.0084, 0.0003, -1}, {0.0084, 0.0003, 1}}},
      {7001, {{0, 0, 1}, {0, 0.050, -1}}},
  };
  for (const TCase& k : cases) {
    const std::vector<TPlacedCoil> coils = PlaceCoils(*FindCoilDefinition(k.CoilType), location, transform);
    ASSERT_EQ(coils.size(), k.XZWeight.size());
    for (size_t n = 0; n < coils.size(); ++n) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(coils[n].Position[i], at(k.XZWeight[n][0], k.XZWeight[n][1], i), 1e-15) << k.CoilType;
        EXPECT_NEAR(coils[n].Orientation[i], t[i][2], 1e-15) << k.CoilType;
      }
      EXPECT_EQ(coils[n].Weight, k.XZWeight[n][2]);
    }
  }
}

}  // namespace
}  // namespace quorvel

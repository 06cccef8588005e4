// The coil table and the placing of a channel's coils.
#include "convert/coil_geometry.h"

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

// Offsets are in metres: 0.0003 is 0.3 mm along the coil's normal.
constexpr double kNormalOffset = 0.0003;  // FieldTrip's coils lie 0.3 mm along the normal
// The two planar points lie 16.8 mm apart along the coil's x axis, with weights -1 and +1.
constexpr double kPlanarHalfBase = 0.0084;

// FieldTrip's rules.
constexpr TCoilPoint kMagnetometer[] = {{{0, 0, kNormalOffset}, 1}};
constexpr TCoilPoint kPlanar[] = {{{-kPlanarHalfBase, 0, kNormalOffset}, -1}, {{kPlanarHalfBase, 0, kNormalOffset}, 1}};
// Two points on the normal 50 mm apart with opposite weights.
constexpr TCoilPoint kBabySquid[] = {{{0, 0, 0}, 1}, {{0, 0, 0.050}, -1}};

// MNE-Python's point definitions.
constexpr TCoilPoint kPoint[] = {{{0, 0, 0}, 1}};
constexpr TCoilPoint kPlanarAtCentre[] = {{{-kPlanarHalfBase, 0, 0}, -1}, {{kPlanarHalfBase, 0, 0}, 1}};
constexpr TCoilPoint kAxial50[] = {{{0, 0, 0}, 1}, {{0, 0, 0.050}, -1}};
constexpr TCoilPoint kAxial47[] = {{{0, 0, 0}, 1}, {{0, 0, 0.047}, -1}};
constexpr TCoilPoint kAxial574[] = {{{0, 0, 0}, 1}, {{0, 0, 0.0574}, -1}};
constexpr TCoilPoint kAxial30[] = {{{0, 0, 0}, 1}, {{0, 0, 0.030}, -1}};
constexpr TCoilPoint kAxial786[] = {{{0, 0, 0}, 1}, {{0, 0, 0.0786}, -1}};
constexpr TCoilPoint kAxial135[] = {{{0, 0, 0}, 1}, {{0, 0, 0.135}, -1}};
// Points at plus and minus 39.3 mm along the coil's x axis with opposite weights.
constexpr TCoilPoint kOffDiagonal393[] = {{{0.0393, 0, 0}, 1}, {{-0.0393, 0, 0}, -1}};
constexpr TCoilPoint kOffDiagonal675[] = {{{0.0675, 0, 0}, 1}, {{-0.0675, 0, 0}, -1}};

constexpr auto FT = TCoilSource::FieldTrip;
constexpr auto MNE = TCoilSource::MnePointDefinition;

// By coil type.
const TCoilDefinition kTable[] = {
    {2, "megplanar", FT, kPlanar},             // Neuromag-122 planar gradiometer
    {2000, "megmag", MNE, kPoint},             // point magnetometer
    {3012, "megplanar", FT, kPlanar},          // Vectorview planar gradiometers T1-T3
    {3013, "megplanar", FT, kPlanar},
    {3014, "megplanar", FT, kPlanar},
    {3015, "megplanar", MNE, kPlanarAtCentre},  // T4 (MEG-MRI)
    {3022, "megmag", FT, kMagnetometer},       // Vectorview magnetometers T1-T3
    {3023, "megmag", FT, kMagnetometer},
    {3024, "megmag", FT, kMagnetometer},
    {3025, "megmag", MNE, kPoint},             // T4 (MEG-MRI)
    {4001, "megmag", MNE, kPoint},             // Magnes WH2500 magnetometer
    {4002, "megaxial", MNE, kAxial50},         // Magnes WH3600 gradiometer
    {4003, "ref", MNE, kPoint},                // Magnes reference magnetometer
    {4004, "ref", MNE, kAxial135},             // Magnes reference gradiometers
    {4005, "ref", MNE, kOffDiagonal675},
    {5001, "megaxial", MNE, kAxial50},         // CTF axial gradiometer
    {5002, "ref", MNE, kPoint},                // CTF reference magnetometer
    {5003, "ref", MNE, kAxial786},             // CTF reference gradiometers
    {5004, "ref", MNE, kOffDiagonal393},
    {6001, "megaxial", MNE, kAxial50},         // KIT gradiometer
    {6002, "ref", MNE, kPoint},                // KIT reference magnetometer
    {7001, "megaxial", FT, kBabySquid},        // babySQUID gradiometer
    {7002, "megmag", MNE, kPoint},             // BabyMEG magnetometers
    {7003, "megmag", MNE, kPoint},
    {7004, "ref", MNE, kPoint},
    {7501, "megaxial", MNE, kAxial574},        // Artemis gradiometer
    {7502, "ref", MNE, kPoint},                // Artemis references
    {7503, "ref", MNE, kAxial30},
    {8001, "megmag", MNE, kPoint},             // OPM sensors
    {8002, "megmag", MNE, kPoint},
    {8101, "megmag", FT, kMagnetometer},
    {8201, "megmag", MNE, kPoint},
    {9001, "megaxial", MNE, kAxial50},         // KRISS gradiometer
    {9101, "megaxial", MNE, kAxial50},         // Compumedics gradiometers
    {9102, "megaxial", MNE, kAxial47},
};

// A coil type holds its base type in the low 16 bits and its compensation grade above them.
constexpr int32_t kGradeShift = 16;
constexpr int32_t kBaseTypeMask = 0xFFFF;

}  // namespace

std::span<const TCoilDefinition> CoilTable() { return kTable; }

const TCoilDefinition* FindCoilDefinition(int32_t coilType) {
  const int32_t base = coilType & kBaseTypeMask;
  // lower_bound needs kTable sorted ascending by CoilType; an entry placed out of order would not
  // be found. For example, type 68548 (65536 + 3012) has base 3012 and finds the planar entry.
  const auto* found = std::lower_bound(std::begin(kTable), std::end(kTable), base,
                                       [](const TCoilDefinition& d, int32_t type) { return d.CoilType < type; });
  return found != std::end(kTable) && found->CoilType == base ? found : nullptr;
}

int32_t CompensationGrade(int32_t coilType) {
  // Shifting the unsigned value fills with zeros, so a negative type still yields a non-negative
  // grade; 68548 gives grade 1.
  return static_cast<int32_t>(static_cast<uint32_t>(coilType) >> kGradeShift);
}

// location holds the coil frame: origin in 0..2, x axis in 3..5, y axis in 6..8 and normal in
// 9..11.
std::vector<TPlacedCoil> PlaceCoils(const TCoilDefinition& definition, std::span<const double, 12> location,
                                    const TRigidTransform& transform) {
  // Positions are rotated and then moved; directions are only rotated.
  const auto move = [&](const std::array<double, 3>& p, bool translate) {
    std::array<double, 3> q{};
    for (int i = 0; i < 3; ++i) {
      q[i] = translate ? transform.Move[i] : 0.0;
      for (int j = 0; j < 3; ++j) q[i] += transform.Rotation[i][j] * p[j];
    }
    return q;
  };
  // All points of the coil share this one orientation, the transformed normal.
  const std::array<double, 3> normal = move({location[9], location[10], location[11]}, false);
  std::vector<TPlacedCoil> coils;
  for (const TCoilPoint& point : definition.Coils) {
    std::array<double, 3> p{};
    for (int i = 0; i < 3; ++i) {
      // For example, the planar point (-0.0084, 0, 0.0003) lands at origin - 0.0084*x axis +
      // 0.0003*normal before the transform.
      p[i] = location[i] + point.Offset[0] * location[3 + i] + point.Offset[1] * location[6 + i] +
             point.Offset[2] * location[9 + i];
    }
    const std::array<double, 3> at = move(p, true);
    TPlacedCoil coil;
    std::copy(at.begin(), at.end(), coil.Position);
    std::copy(normal.begin(), normal.end(), coil.Orientation);
    coil.Weight = point.Weight;
    coils.push_back(coil);
  }
  // One placed coil per definition point, in definition order; a definition with no points gives
  // an empty vector.
  return coils;
}

}  // namespace quorvel

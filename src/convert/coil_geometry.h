#pragma once
// The pickup coils of MEG sensors, as data: for each coil type, where its
// coils lie relative to the sensor's location record and with what weight
// each enters the channel. This is the one home of these rules; the
// loaders' sensor structures (FieldTrip's grad: coilpos, coilori, tra) are
// made from what the conversion writes from it.
//
// Two sources, each named in the table:
//  - FieldTrip's rules for FIFF files (its default coil accuracy): the
//    magnetometers 3022, 3023, 3024 and 8101 are one coil 0.3 mm along the
//    normal, weight 1; the planar gradiometers 2, 3012, 3013 and 3014 two
//    coils 8.4 mm before and after the centre along the sensor's x axis
//    (and 0.3 mm along the normal), weights -1 and +1; the babySQUID
//    gradiometer 7001 two coils at the centre and 50 mm along the normal,
//    weights +1 and -1. Weights are field differences, not gradients: a
//    planar channel's weights do not divide by its baseline.
//  - FieldTrip's FIFF reading gives the other MEG coil types no coils
//    (CTF, KIT, 4D/BTi, BabyMEG, OPMs other than 8101, the MEG-MRI
//    variants 3015 and 3025). They take MNE-Python's point definitions
//    (coil_def.dat, accuracy 0, which FieldTrip itself takes when asked for
//    coil accuracy 0): a magnetometer one coil at the centre, an axial
//    gradiometer two coils along the normal, weights +1 and -1 (field
//    differences again, so every channel's weights speak the same unit).
//    3015 has MNE-Python's planar geometry with the weights -1 and +1.
// EEG, stimulus and every other channel have no coils.
//
// The upper 16 bits of a coil type carry a CTF compensation grade
// (201609 = 5001 + 3 x 65536): the coils are those of the lower 16 bits, as
// MNE-Python reads them.
#include <cstdint>
#include <span>
#include <vector>

namespace quorvel {

// One coil of a sensor: its offset from the sensor's centre along the
// sensor's own x, y and normal (z) axes, in metres, and its weight.
struct TCoilPoint {
  double Offset[3] = {};
  double Weight = 0;
};

enum class TCoilSource { FieldTrip, MnePointDefinition };

struct TCoilDefinition {
  int32_t CoilType = 0;
  // FieldTrip's channel type for a MEG channel (kind 1) of this coil:
  // "megmag", "megplanar", "megaxial" or "ref".
  const char* MegType = "";
  TCoilSource Source = TCoilSource::FieldTrip;
  std::span<const TCoilPoint> Coils;
};

// Every coil type that has coils, by coil type.
std::span<const TCoilDefinition> CoilTable();
// The definition of a coil type (its compensation grade ignored); null when
// the type has no coils.
const TCoilDefinition* FindCoilDefinition(int32_t coilType);
// The CTF compensation grade a coil type carries (0: none).
int32_t CompensationGrade(int32_t coilType);

// A rigid transformation of points: Rotation x point + Move. A FIFF
// coordinate transformation gives the rotation row after row.
struct TRigidTransform {
  double Rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double Move[3] = {};
};

// A coil placed: where it lies and where its normal points, and its weight.
struct TPlacedCoil {
  double Position[3] = {};
  double Orientation[3] = {};
  double Weight = 0;
};

// The coils of one channel from its location record (a channel record's 12
// location values: the centre, then the sensor's x, y and normal axes),
// moved by transform (device to head, say), in metres. Every coil's
// orientation is the sensor's normal.
std::vector<TPlacedCoil> PlaceCoils(const TCoilDefinition& definition, std::span<const double, 12> location,
                                    const TRigidTransform& transform);

}  // namespace quorvel

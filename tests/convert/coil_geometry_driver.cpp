// Places the coils of every MEG channel of a FIFF file from the coil table,
// in head coordinates, and prints them as JSON for coil_geometry_mne_test.py.
//
//   coil_geometry_driver FILE.fif
//
// The device-to-head transformation is chosen as MNE-Python chooses it: the
// last one directly in the measurement information, else the first in an
// HPI result block; none: the device's coordinates.
#include <cstdio>
#include <string>

#include "convert/coil_geometry.h"
#include "fiff/fiff.h"
#include "fiff/recording_index.h"
#include "fiff/records.h"
#include "fiff/tag_kinds.h"

using namespace quorvel;

namespace {

// MNE-Python's FIFFB_HPI_RESULT (block 107 is the Isotrak block).
constexpr int32_t kHpiResultBlock = 109;

TRigidTransform DeviceToHead(const TRecordingIndex& index, TTagSource& source) {
  int32_t chosen = kNoTag;
  for (const int32_t block_kind : {block::MeasInfo, kHpiResultBlock}) {
    for (const TTransformation& t : index.Transformations()) {
      const int32_t b = index.BlockOf(t.Tag);
      if (b < 0 || index.Blocks()[static_cast<size_t>(b)].Kind != block_kind) continue;
      if (t.From != frame::Device || t.To != frame::Head) continue;
      if (block_kind == block::MeasInfo || chosen == kNoTag) chosen = t.Tag;
    }
    if (chosen != kNoTag) break;
  }
  TRigidTransform transform;
  if (chosen == kNoTag) return transform;
  const TCoordTrans t = ReadCoordTrans(source, chosen);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) transform.Rotation[i][j] = t.Values[3 * i + j];
    transform.Move[i] = t.Values[9 + i];
  }
  return transform;
}

std::string Quoted(const std::string& text) {
  std::string s = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: coil_geometry_driver FILE.fif\n");
    return 2;
  }
  TFiff fiff;
  fiff.LoadFile(argv[1]);
  const TRecordingIndex index(fiff);
  const TRigidTransform to_head = DeviceToHead(index, fiff);
  std::string out = "[";
  bool first = true;
  for (size_t r = 0; r < index.Channels().Records.size(); ++r) {
    const TChannelInfo info = index.Channels().Info(fiff, r);
    const TCoilDefinition* definition = FindCoilDefinition(info.CoilType);
    if (definition == nullptr) continue;
    out += std::string(first ? "" : ",") + "{\"name\":" + Quoted(info.FullName) +
           ",\"coil_type\":" + std::to_string(info.CoilType) + ",\"type\":\"" + definition->MegType +
           "\",\"source\":\"" + (definition->Source == TCoilSource::FieldTrip ? "fieldtrip" : "mne") +
           "\",\"coils\":[";
    first = false;
    bool first_coil = true;
    for (const TPlacedCoil& c : PlaceCoils(*definition, std::span<const double, 12>(info.Loc), to_head)) {
      char row[256];
      std::snprintf(row, sizeof row, "%s[%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g]", first_coil ? "" : ",",
                    c.Position[0], c.Position[1], c.Position[2], c.Orientation[0], c.Orientation[1],
                    c.Orientation[2], c.Weight);
      out += row;
      first_coil = false;
    }
    out += "]}";
  }
  std::printf("%s]\n", out.c_str());
  return 0;
}

/*
 * Named constants for the FIFF numbers the generator's writers use, grouped by the field they
 * fill. The groups are kind for tag kinds, block for the arguments of BeginBlock and EndBlock,
 * type for a tag's data type, chkind, coil and unit for fields of a channel record, and code for
 * values written inside tags. The namespaces keep apart numbers that coincide, such as
 * kind::FileId and block::Meas, which are both 100, so a name's namespace, not its value, says
 * where it may go.
 */
#pragma once
// The FIFF numbers fiffgen writes, named once. fiffgen is a writer of its
// own, so that a fault shared with the converter's reader cannot hide: it
// takes none of the converter's headers.
#include <cstdint>

namespace fiffgen {

namespace kind {
inline constexpr int32_t FileId = 100;
inline constexpr int32_t DirPointer = 101;
inline constexpr int32_t BlockId = 103;
inline constexpr int32_t BlockStart = 104;
inline constexpr int32_t BlockEnd = 105;
inline constexpr int32_t FreeList = 106;
inline constexpr int32_t Creator = 113;
inline constexpr int32_t RefRole = 115;
inline constexpr int32_t RefFileNum = 117;
inline constexpr int32_t RefFileName = 118;
// Written with three different counts: all channels in the measurement information, the MEG
// channels in the HPI measurement, and a group's channels in each projection item.
inline constexpr int32_t NChan = 200;
inline constexpr int32_t SFreq = 201;
inline constexpr int32_t ChInfo = 203;
// Either one int of seconds or two ints, seconds and microseconds, in the measurement information;
// processing records always write two.
inline constexpr int32_t MeasDate = 204;
inline constexpr int32_t Comment = 206;
inline constexpr int32_t Nave = 207;
// Counted from the stimulus in averaged files, so it is negative there: -100 at 1000 Hz.
inline constexpr int32_t FirstSample = 208;
inline constexpr int32_t LastSample = 209;
inline constexpr int32_t AspectKind = 210;
inline constexpr int32_t Experimenter = 212;
inline constexpr int32_t DigPoint = 213;
inline constexpr int32_t HpiSlopes = 215;
inline constexpr int32_t HpiNCoil = 216;
inline constexpr int32_t LowPass = 219;
inline constexpr int32_t CoordTrans = 222;
inline constexpr int32_t HighPass = 223;
inline constexpr int32_t HpiCorrCoeff = 226;
inline constexpr int32_t Name = 233;
// From here the list leaves numeric order: the HPI kinds below have lower numbers than these Sss
// kinds.
inline constexpr int32_t SssFrame = 263;
inline constexpr int32_t SssJob = 264;
inline constexpr int32_t SssOrigin = 265;
inline constexpr int32_t SssOrderIn = 266;
inline constexpr int32_t SssOrderOut = 267;
inline constexpr int32_t SssMagnetometers = 268;
inline constexpr int32_t SssNFree = 278;
inline constexpr int32_t HpiCoilFreq = 236;
inline constexpr int32_t HpiCoilMoments = 240;
inline constexpr int32_t HpiFitGoodness = 241;
inline constexpr int32_t HpiFitAccept = 242;
inline constexpr int32_t HpiFitGoodLimit = 243;
inline constexpr int32_t HpiFitDistLimit = 244;
inline constexpr int32_t HpiCoilNo = 245;
inline constexpr int32_t HpiCoilsUsed = 246;
inline constexpr int32_t HpiDigitizationOrder = 247;
inline constexpr int32_t DataBuffer = 300;
inline constexpr int32_t DataSkip = 301;
inline constexpr int32_t Epoch = 302;
inline constexpr int32_t EventChannel = 602;
inline constexpr int32_t EventBits = 603;
inline constexpr int32_t BemSurfId = 3101;
inline constexpr int32_t BemSurfNNode = 3103;
inline constexpr int32_t BemSurfNTri = 3104;
inline constexpr int32_t BemSurfNodes = 3105;
inline constexpr int32_t BemSurfTriangles = 3106;
inline constexpr int32_t BemSurfNormals = 3107;
inline constexpr int32_t BemPotSolution = 3110;
inline constexpr int32_t BemApprox = 3111;
inline constexpr int32_t BemCoordFrame = 3112;
inline constexpr int32_t BemSigma = 3113;
inline constexpr int32_t ProjItemKind = 3411;
inline constexpr int32_t ProjItemTime = 3412;
inline constexpr int32_t ProjItemNVec = 3414;
inline constexpr int32_t ProjItemVectors = 3415;
inline constexpr int32_t ProjItemChNameList = 3417;
inline constexpr int32_t ChNameList = 3507;          // the bad-channel list of an analysis package
inline constexpr int32_t MneEventList = 3561;        // sample, value before, value after, per event
inline constexpr int32_t AnnotationOnsets = 3568;    // its baseline-start kind, reused for onsets
inline constexpr int32_t AnnotationEnds = 3569;      // its baseline-end kind: onset + duration
}  // namespace kind

namespace block {
inline constexpr int32_t Meas = 100;
inline constexpr int32_t MeasInfo = 101;
inline constexpr int32_t RawData = 102;
inline constexpr int32_t ProcessedData = 103;
inline constexpr int32_t Evoked = 104;
inline constexpr int32_t Aspect = 105;
inline constexpr int32_t HpiMeas = 108;
inline constexpr int32_t HpiResult = 109;
inline constexpr int32_t HpiCoil = 110;
inline constexpr int32_t Ref = 118;
inline constexpr int32_t HpiSubsystem = 121;
inline constexpr int32_t ChannelDecoupler = 501;
inline constexpr int32_t SssInfo = 502;
inline constexpr int32_t Bem = 310;
inline constexpr int32_t BemSurf = 311;
inline constexpr int32_t Proj = 313;
inline constexpr int32_t ProjItem = 314;
inline constexpr int32_t BadChannels = 359;
inline constexpr int32_t MneEvents = 361;
inline constexpr int32_t ProcessingHistory = 900;
inline constexpr int32_t ProcessingRecord = 901;
inline constexpr int32_t Annotations = 3810;
}  // namespace block

namespace type {
inline constexpr int32_t Short = 2;
inline constexpr int32_t Int = 3;
inline constexpr int32_t Float = 4;
inline constexpr int32_t Double = 5;
inline constexpr int32_t String = 10;
inline constexpr int32_t ChInfoStruct = 30;
inline constexpr int32_t IdStruct = 31;
inline constexpr int32_t DigPointStruct = 33;
inline constexpr int32_t CoordTransStruct = 35;
// A dense matrix: the element type in the lower 16 bits, the coding above.
inline constexpr int32_t DenseMatrix = 0x40000000;
// 0x40000000 | 4, which is 0x40000004, a dense matrix of floats; IntMatrix is 0x40000003 in the
// same way.
inline constexpr int32_t FloatMatrix = DenseMatrix | Float;
inline constexpr int32_t IntMatrix = DenseMatrix | Int;
}  // namespace type

namespace chkind {
// Only chkind::Meg counts as MEG for the HPI channel count and the projection groups. The
// reference magnetometers of the axial layout are RefMeg and take part in neither.
inline constexpr int32_t Meg = 1;
inline constexpr int32_t Eeg = 2;
inline constexpr int32_t Stim = 3;
inline constexpr int32_t RefMeg = 301;
}  // namespace chkind

namespace coil {
// The coil of the stimulus channels.
inline constexpr int32_t None = 0;
inline constexpr int32_t Eeg = 1;
inline constexpr int32_t Planar = 3012;
inline constexpr int32_t Magnetometer = 3022;
inline constexpr int32_t AxialGradiometer = 6001;
inline constexpr int32_t ReferenceMagnetometer = 6002;
}  // namespace coil

namespace unit {
// Given to stimulus channels as well as EEG.
inline constexpr int32_t Volt = 107;
inline constexpr int32_t Tesla = 112;
inline constexpr int32_t TeslaPerMetre = 201;
}  // namespace unit

namespace code {
inline constexpr int32_t FileVersion = 0x00010003;  // 1.3
inline constexpr int32_t NoPosition = -1;           // a directory pointer or free list not written
inline constexpr int32_t RoleNextFile = 2;
inline constexpr int32_t RolePreviousFile = 1;
inline constexpr int32_t AspectAverage = 100;
inline constexpr int32_t ProjItemField = 1;
// The kind of each digitized point in the HPI result.
inline constexpr int32_t PointHpi = 2;
// Source and target frames of the device-to-head transform; BEM models use the MRI frame.
inline constexpr int32_t FrameDevice = 1;
inline constexpr int32_t FrameHead = 4;
inline constexpr int32_t FrameMri = 5;
inline constexpr int32_t BemApproxLinear = 2;
// Surface ids of the three BEM shapes, from the innermost brain to the outermost head.
inline constexpr int32_t BemBrain = 1;
inline constexpr int32_t BemSkull = 3;
inline constexpr int32_t BemHead = 4;
}  // namespace code

}  // namespace fiffgen

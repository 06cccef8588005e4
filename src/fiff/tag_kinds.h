#pragma once
// The one place where FIFF numbers get names: tag kinds, block kinds, data
// types, and the codes found inside tag data. Logic refers to these names,
// never to bare numbers.
#include <cstdint>

namespace quorvel::kind {

// File structure
inline constexpr int32_t FileId = 100;          // identification structure
inline constexpr int32_t DirPointer = 101;      // file position of the directory
inline constexpr int32_t Directory = 102;       // entries of 16 bytes
inline constexpr int32_t BlockId = 103;         // identification structure
inline constexpr int32_t BlockStart = 104;      // block kind
inline constexpr int32_t BlockEnd = 105;        // block kind
inline constexpr int32_t FreeList = 106;        // file position of the free list
inline constexpr int32_t Nop = 108;
inline constexpr int32_t ParentFileId = 109;    // identification structure
inline constexpr int32_t ParentBlockId = 110;   // identification structure
inline constexpr int32_t BlockText = 111;       // text
inline constexpr int32_t DacqPars = 150;
inline constexpr int32_t DacqStim = 151;        // text

// Measurement information
inline constexpr int32_t NChan = 200;           // integer: number of channels
inline constexpr int32_t SFreq = 201;           // single: sampling frequency in Hz
inline constexpr int32_t DataPack = 202;        // integer
inline constexpr int32_t ChInfo = 203;          // channel information record
inline constexpr int32_t MeasDate = 204;        // integer: seconds since 1970-01-01 UTC
inline constexpr int32_t Comment = 206;         // text
inline constexpr int32_t Nave = 207;            // integer: number of averages
inline constexpr int32_t FirstSample = 208;     // integer
inline constexpr int32_t LastSample = 209;      // integer
inline constexpr int32_t AspectKind = 210;
inline constexpr int32_t EventValues = 211;     // array of integers
inline constexpr int32_t Experimenter = 212;    // text
inline constexpr int32_t DigPoint = 213;        // digitised point
inline constexpr int32_t HpiSlopes = 215;       // only its place in the file matters
inline constexpr int32_t LowPass = 219;         // single, Hz
inline constexpr int32_t BadChannels = 220;     // array of integers
inline constexpr int32_t CoordTrans = 222;      // coordinate transformation
inline constexpr int32_t HighPass = 223;        // single, Hz
inline constexpr int32_t HpiCorrCoeff = 226;
inline constexpr int32_t MeasText = 227;        // text
inline constexpr int32_t AveSamples = 228;      // integer: samples of an averaged response
inline constexpr int32_t FirstTime = 229;       // single: time of the first sample, s
inline constexpr int32_t Name = 233;            // text
inline constexpr int32_t HpiCoilMoments = 240;
inline constexpr int32_t HpiGoodness = 241;     // array of singles, fractions
inline constexpr int32_t HpiFitAccept = 242;
inline constexpr int32_t HpiGoodnessLimit = 243;  // single, fraction
inline constexpr int32_t HpiDistanceLimit = 244;  // single
inline constexpr int32_t HpiCoilNo = 245;       // integer, unsigned
inline constexpr int32_t HpiCoilsUsed = 246;    // array of integers
inline constexpr int32_t HpiDigOrder = 247;     // array of integers
inline constexpr int32_t MaxFilterCoords = 265;   // single x 3
inline constexpr int32_t MaxFilterNumbers = 266;  // integer x 3
inline constexpr int32_t MaxFilterList = 267;     // array of integers
inline constexpr int32_t MaxFilterChData = 269;   // only its size is shown

// Data
inline constexpr int32_t DataBuffer = 300;      // 16-bit samples, channel fastest
inline constexpr int32_t DataSkip = 301;        // integer, unsigned
inline constexpr int32_t AveData = 302;         // averaged data of one channel

// Subject and project
inline constexpr int32_t SubjectId = 400;       // integer
inline constexpr int32_t FirstName = 401;       // text
inline constexpr int32_t MiddleName = 402;      // text
inline constexpr int32_t LastName = 403;        // text
inline constexpr int32_t BirthDay = 404;        // integer: Julian day number
inline constexpr int32_t Sex = 405;             // integer: sex code
inline constexpr int32_t Hand = 406;            // integer: hand code
inline constexpr int32_t Weight = 407;          // single, kg
inline constexpr int32_t Height = 408;          // single, cm
inline constexpr int32_t ProjectId = 500;       // integer
inline constexpr int32_t ProjectName = 501;     // text
inline constexpr int32_t EventChannels = 600;
inline constexpr int32_t EventList = 601;       // only its size is shown

// MRI
inline constexpr int32_t Path = 1101;           // text
inline constexpr int32_t MriSourceFormat = 2002;   // integer: source format code
inline constexpr int32_t MriPixelEncoding = 2003;  // integer: pixel encoding code
inline constexpr int32_t MriDataOffset = 2004;     // integer
inline constexpr int32_t MriPixelScale = 2005;     // single, metres
inline constexpr int32_t MriPixelData = 2006;      // bytes, one per pixel
inline constexpr int32_t MriWidth = 2010;          // integer, pixels
inline constexpr int32_t MriWidthM = 2011;         // single, metres
inline constexpr int32_t MriHeight = 2012;         // integer, pixels
inline constexpr int32_t MriHeightM = 2013;        // single, metres
inline constexpr int32_t MriSceneAim = 2017;       // single x 3

// BEM model
inline constexpr int32_t BemSurfId = 3101;      // integer: BEM surface code
inline constexpr int32_t BemNodeCount = 3103;   // integer, unsigned
inline constexpr int32_t BemTriCount = 3104;    // integer, unsigned
inline constexpr int32_t BemNodes = 3105;       // matrix of singles, three per node
inline constexpr int32_t BemTriangles = 3106;   // matrix of integers, three per triangle
inline constexpr int32_t BemNormals = 3107;     // matrix of singles, three per node
inline constexpr int32_t BemPotSolution = 3110; // matrix of singles
inline constexpr int32_t BemApprox = 3111;      // integer: approximation code
inline constexpr int32_t BemCoordFrame = 3112;  // integer: frame code
inline constexpr int32_t BemSigma = 3113;       // single: conductivity

// Projections
inline constexpr int32_t ProjKind = 3411;       // integer: projection item kind
inline constexpr int32_t ProjVectorNo = 3412;   // integer
inline constexpr int32_t ProjVectors = 3415;    // matrix of singles
inline constexpr int32_t ProjChNameList = 3417; // only its place in the file matters

// Files and their links
inline constexpr int32_t RefRole = 115;         // integer: what a referenced file is to this one
inline constexpr int32_t RefFileName = 118;     // text: the referenced file's name

// Lists written by later analysis software
inline constexpr int32_t ChannelNameList = 3507;  // text: channel names separated by ":"
inline constexpr int32_t MneEventList = 3561;     // integers: sample, value before, value after, per event
inline constexpr int32_t AnnotationOnsets = 3568; // singles: seconds
inline constexpr int32_t AnnotationEnds = 3569;   // singles: seconds, onset + duration
}  // namespace quorvel::kind

namespace quorvel::fifftype {

// Data types of a tag's data, as its header's type word gives them.
inline constexpr int32_t Short = 2;
inline constexpr int32_t Int = 3;
inline constexpr int32_t Float = 4;
inline constexpr int32_t Double = 5;
inline constexpr int32_t DauPack16 = 16;
inline constexpr int32_t IdStruct = 31;

// A matrix's type word carries its coding in the upper 16 bits and the type
// of its elements in the lower 16; a type word without coding bits is not a
// matrix.
inline constexpr uint32_t MatrixCodingMask = 0xFFFF0000u;
inline constexpr uint32_t DenseMatrix = 0x40000000u;
// A dense matrix of singles: its values row after row, then a trailer of
// three integers (the first and second dimension, and the number of
// dimensions).
inline constexpr int32_t FloatMatrix = static_cast<int32_t>(DenseMatrix | Float);
inline constexpr int32_t MatrixTrailerBytes = 12;

inline constexpr bool IsMatrix(int32_t type) { return (static_cast<uint32_t>(type) & MatrixCodingMask) != 0; }

// Whether tags have this type: a type of values or records, or a matrix
// (dense, or sparse by columns or rows) of one.
inline constexpr bool IsKnown(int32_t type) {
  const uint32_t coding = static_cast<uint32_t>(type) & MatrixCodingMask;
  const uint32_t base = static_cast<uint32_t>(type) & ~MatrixCodingMask;
  const bool known_coding = coding == 0 || coding == DenseMatrix || coding == 0x40100000u || coding == 0x40200000u;
  const bool known_base = base <= 11 || base == 13 || base == 14 || base == 16 || base == 20 || base == 21 ||
                          base == 23 || (base >= 30 && base <= 37);
  return known_coding && known_base;
}

}  // namespace quorvel::fifftype

namespace quorvel::block {

// Block kinds, the integer of a block start or block end tag.
inline constexpr int32_t Meas = 100;
inline constexpr int32_t MeasInfo = 101;
inline constexpr int32_t RawData = 102;
inline constexpr int32_t ProcessedData = 103;
inline constexpr int32_t Evoked = 104;
inline constexpr int32_t Aspect = 105;
inline constexpr int32_t Subject = 106;
inline constexpr int32_t SubjectAlt = 107;  // also a subject block
inline constexpr int32_t HpiResult = 107;   // the HPI fit results, where files keep them
inline constexpr int32_t Isotrak = 108;
inline constexpr int32_t HpiMeas = 109;
inline constexpr int32_t HpiCoil = 110;
inline constexpr int32_t Project = 111;
inline constexpr int32_t ContinuousData = 112;
inline constexpr int32_t Void = 114;
inline constexpr int32_t Events = 115;
inline constexpr int32_t Index = 116;
inline constexpr int32_t DacqPars = 117;
inline constexpr int32_t Ref = 118;           // a reference to another file
inline constexpr int32_t HpiSubsystem = 121;
inline constexpr int32_t Mri = 200;
inline constexpr int32_t MriSet = 201;
inline constexpr int32_t MriSlice = 202;
inline constexpr int32_t MriScenery = 203;
inline constexpr int32_t MriScene = 204;
inline constexpr int32_t MriSeg = 205;
inline constexpr int32_t MriSegRegion = 206;
inline constexpr int32_t Sphere = 300;
inline constexpr int32_t Bem = 310;
inline constexpr int32_t BemSurf = 311;
inline constexpr int32_t XfitAux = 312;
inline constexpr int32_t XfitProj = 313;
inline constexpr int32_t XfitProjItem = 314;
inline constexpr int32_t BadChannelNames = 359;  // the bad channels, as a name list
inline constexpr int32_t MneEvents = 361;         // an event list
inline constexpr int32_t Annotations = 3810;     // onsets, ends, labels and their time origin
inline constexpr int32_t VolInfo = 400;
inline constexpr int32_t Root = 999;

}  // namespace quorvel::block

namespace quorvel::chkind {

// Channel kinds inside a channel information record (data offset 8).
inline constexpr int32_t Meg = 1;
inline constexpr int32_t Eeg = 2;
inline constexpr int32_t Stim = 3;
inline constexpr int32_t RefMeg = 301;  // a reference sensor of a MEG system
inline constexpr int32_t Dipole = 1000;
inline constexpr int32_t Goodness = 1001;

}  // namespace quorvel::chkind

namespace quorvel::coil {

// Coil types inside a channel information record (data offset 20).
inline constexpr int32_t Nm122 = 2;            // MEG channels of the 122-channel system
// Planar gradiometers and magnetometers of the systems in use, each an
// inclusive range of types (3012 and 3022 the classic ones, 3024 what most
// systems record today).
inline constexpr int32_t Planar = 3012;
inline constexpr int32_t Magnetometer = 3022;
inline constexpr int32_t MagnetometerT3 = 3024;
inline constexpr int32_t PlanarFirst = 3011;
inline constexpr int32_t PlanarLast = 3015;
inline constexpr int32_t MagnetometerFirst = 3021;
inline constexpr int32_t MagnetometerLast = 3025;

}  // namespace quorvel::coil

namespace quorvel::unit {

// Units of a channel's values (data offset 72 of its record).
inline constexpr int32_t Tesla = 112;
inline constexpr int32_t TeslaPerMetre = 201;

}  // namespace quorvel::unit

namespace quorvel::point {

// Point kinds of a digitised point (data offset 0).
inline constexpr int32_t Cardinal = 1;
inline constexpr int32_t Hpi = 2;
inline constexpr int32_t Eeg = 3;
inline constexpr int32_t Extra = 4;

}  // namespace quorvel::point

namespace quorvel::frame {

// Coordinate frames of a transformation or a BEM model.
inline constexpr int32_t Unknown = 0;
inline constexpr int32_t Device = 1;
inline constexpr int32_t Isotrak = 2;
inline constexpr int32_t Hpi = 3;
inline constexpr int32_t Head = 4;
inline constexpr int32_t Mri = 5;
inline constexpr int32_t MriSlice = 6;
inline constexpr int32_t MriDisplay = 7;

}  // namespace quorvel::frame

namespace quorvel::refrole {

// Roles of a referenced file.
inline constexpr int32_t PreviousFile = 1;  // the recording comes from there
inline constexpr int32_t NextFile = 2;      // the recording continues there

}  // namespace quorvel::refrole

namespace quorvel::subject {

// Codes of the sex and handedness tags.
inline constexpr int32_t Male = 1;
inline constexpr int32_t Female = 2;
inline constexpr int32_t RightHanded = 1;

}  // namespace quorvel::subject

namespace quorvel::bemapprox {

// Approximation of a BEM model's potential.
inline constexpr int32_t Constant = 1;
inline constexpr int32_t Linear = 2;

}  // namespace quorvel::bemapprox

/*
 * Holds the table of steps as one vector built on first use, and the helpers that read it. StepOf
 * finds a row by id, and SpecOf matches a written variable to its row by name pattern and class.
 * NumberedName and NameFits turn a "#" pattern into a name and test a name against it.
 * SubjectRuleInForce and Replaced carry out --no-subject, and Replaced writes a text as its FNV-1a
 * digest. The two plans take the table's steps in its order: all of them, or only the rows marked
 * FromDisk, always numbered.
 */
#include "convert/steps.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "platform/format.h"

namespace quorvel {

// The using-enum lines let rows name classes, shares and rules bare; since TVariableStep's values
// then hide the step functions, each Make is spelled quorvel::ChannelInformation and so on, and
// each name as varname::ExamDate.
const std::vector<TStep>& StepTable() {
  using enum TVariableStep;
  using enum TMatClass;
  using enum TPartShare;
  using enum TSubjectRule;
  // RawData is already the step id here, so the place of the raw data row goes by WithRawData; the
  // named bools make each row's last two fields read as words.
  constexpr TPlace BeforeRawData = TPlace::BeforeRawData, WithRawData = TPlace::RawData,
                   AfterRawData = TPlace::AfterRawData;
  // Whether a step's variables convert what the file holds, and whether the
  // conversion from disk runs it.
  constexpr bool Content = true, Identity = false;
  // Only the averages, BEM model and MRI volume are Loaded, so TConversionPlan::FromDisk leaves
  // out those three and Ordinary alone runs them.
  constexpr bool FromDisk = true, Loaded = false;
  // A function-local static, built once on the first call (the language makes that initialisation
  // thread-safe) and shared by StepOf, SpecOf's callers and both plans.
  static const std::vector<TStep> steps = {
      // The measurement information, the averages, BEM model and MRI volume.
      {ChannelInformation, "ChannelInformation", {{varname::ChInform, {Double}, Repeated, Keep}},
       "each channel's location and orientation (12 x channels)",
       quorvel::ChannelInformation, BeforeRawData, Content, FromDisk},
      {ProjectionVectors, "ProjectionVectors", {{varname::ProjectionVector, {Double}, Repeated, Keep}},
       "the projection vectors",
       quorvel::ProjectionVectors, BeforeRawData, Content, FromDisk},
      {DigitizedPoints, "DigitizedPoints", {{varname::DigitPts, {Double}, Repeated, Keep}},
       "the digitised points, x, y, z in m",
       quorvel::DigitizedPoints, BeforeRawData, Content, FromDisk},
      {Transformations, "Transformations",
       {{varname::Head2Mri, {Double}, Repeated, Keep}, {varname::Meg2Head, {Double}, Repeated, Keep}},
       "the coordinate transformations, rotation, translation and their inverses (3 x 8)",
       quorvel::Transformations, BeforeRawData, Content, FromDisk},
      {AveragedResponses, "AveragedResponses",
       {{varname::AveragedResponse, {Double}, Repeated, Keep},
        {varname::AveNames, {Cell}, Repeated, Keep},
        {varname::AveCount, {Double}, Repeated, Keep}},
       "the averaged responses, their names and the number of epochs of each",
       quorvel::AveragedResponses, BeforeRawData, Content, Loaded},
      {BemModel, "BemModel",
       {{varname::BemNodesOfSurface, {Double}, Repeated, Keep},
        {varname::BemTrianglesOfSurface, {Double}, Repeated, Keep},
        {varname::BemNormalsOfSurface, {Double}, Repeated, Keep},
        {varname::BemNodes, {Double}, Repeated, Keep},
        {varname::BemTriangles, {Double}, Repeated, Keep},
        {varname::BemNormals, {Double}, Repeated, Keep},
        {varname::BemPotentials, {Double}, Repeated, Keep}},
       "the BEM model's surfaces (each but the last with its number after the name) and its potential matrix",
       quorvel::BemModel, BeforeRawData, Content, Loaded},
      {MriVolume, "MriVolume",
       {{varname::Volume3D, {UInt8}, Repeated, Keep}, {varname::Slice2Mr, {Double}, Repeated, Keep}},
       "the MRI slices as uint8 and their transformation",
       quorvel::MriVolume, BeforeRawData, Content, Loaded},
      {ChannelNames, "ChannelNames",
       {{varname::ChanName, {Cell}, Repeated, Keep},
        {varname::BadChanl, {Double}, Repeated, Keep},
        {varname::BadNames, {Cell}, Repeated, Keep}},
       "the channel names cut or padded to eight characters, the bad channels as numbers and as names",
       quorvel::ChannelNames, BeforeRawData, Content, FromDisk},
      {ExamDate, "ExamDate", {{varname::ExamDate, {Char}, Repeated, LeaveOut}},
       "the measurement date in Japanese time (UTC+9)",
       quorvel::ExamDate, BeforeRawData, Content, FromDisk},
      {Examinee, "Examinee", {{varname::Examinee, {Char}, Repeated, LeaveOut}},
       "the examinee's name, age and sex",
       quorvel::Examinee, BeforeRawData, Content, FromDisk},
      {RawData, "RawData",
       {{varname::CalXRnge, {Double}, Repeated, Keep},
        {varname::RawData, {Int16, Int32, Single, Double}, Own, Keep}},
       "each channel's calibration factor, then the sampling frequency (Hz); the samples, channels x samples, in "
       "the type the file stores them (int16, int32, single or double); raw_data x CalXRnge gives physical values",
       nullptr, WithRawData, Content, FromDisk},
      {ChannelDescriptions, "ChannelDescriptions",
       {{varname::ChanLabels, {Cell}, Repeated, Keep},
        {varname::ChanTypes, {Cell}, Repeated, Keep},
        {varname::ChanUnits, {Cell}, Repeated, Keep},
        {varname::CoilTypes, {Double}, Repeated, Keep}},
       "whole channel names, types in MNE-Python's words, the unit of raw_data x CalXRnge, coil types",
       quorvel::ChannelDescriptions, AfterRawData, Content, FromDisk},
      {SampleNumbers, "SampleNumbers",
       {{varname::FirstSample, {Double}, Own, Keep}, {varname::DataGaps, {Double}, Own, Keep}},
       "the sample number of the file's first column and, for each data skip, the column after which samples are "
       "missing and how many",
       quorvel::SampleNumbers, AfterRawData, Content, FromDisk},
      {Annotations, "Annotations",
       {{varname::AnnotOnsets, {Double}, Repeated, Keep},
        {varname::AnnotDurations, {Double}, Repeated, Keep},
        {varname::AnnotLabels, {Cell}, Repeated, Keep}},
       "the annotations: onsets from the file's first sample and durations in s, and their labels",
       quorvel::AnnotationVariables, AfterRawData, Content, FromDisk},
      {EventList, "EventList", {{varname::EventList, {Double}, Repeated, Keep}},
       "an event list: sample, value before, value after",
       quorvel::EventListVariable, AfterRawData, Content, FromDisk},
      {DigitizedKinds, "DigitizedKinds", {{varname::DigitKinds, {Double}, Repeated, Keep}},
       "the kind (1 cardinal, 2 HPI, 3 EEG, 4 extra) and number of each digitised point",
       quorvel::DigitizedKinds, AfterRawData, Content, FromDisk},
      {MeasurementDate, "MeasurementDate", {{varname::MeasDateUtc, {Char}, Repeated, LeaveOut}},
       "the measurement date in ISO 8601, UTC, with microseconds",
       quorvel::MeasurementDateUtc, AfterRawData, Identity, FromDisk},
      {FileIdentity, "FileIdentity",
       {{varname::SourceFile, {Char}, Repeated, Keep},
        {varname::NextFile, {Char}, Repeated, Keep},
        {varname::MeasId, {Char}, Repeated, Replace}},
       "the FIFF file's name, the next file of a split set, and the measurement's identifier",
       quorvel::FileIdentity, AfterRawData, Identity, FromDisk},
      {Manifest, "Manifest", {{varname::Manifest, {Char}, Own, Keep}},
       "what the loaders read of this part, as a JSON object: the run, the FIFF file's name and the base name of "
       "its outputs, all of them and this one's number, the stretches of raw_data without missing samples, and "
       "the base names of the next and previous files' outputs",
       quorvel::ManifestVariable, AfterRawData, Identity, FromDisk},
  };
  return steps;
}

// Each of the 19 TVariableStep values has a row, so the search always finds one before the
// dereference; a value added to the enum needs its row too.
const TStep& StepOf(TVariableStep id) {
  const std::vector<TStep>& steps = StepTable();
  return *std::find_if(steps.begin(), steps.end(), [id](const TStep& step) { return step.Id == id; });
}

// Spells out the pattern's first "#" run only, with a format of as many zeros as the run has "#",
// and keeps what follows it. For "PCA_####" and 12: first is 4, end is npos, digits is 8 - 4 = 4,
// and the result is "PCA_" with 12 in four digits. Expects the pattern to hold a "#".
std::string NumberedName(std::string_view pattern, int64_t number) {
  const size_t first = pattern.find('#');
  const size_t end = pattern.find_first_not_of('#', first);
  const size_t digits = (end == std::string_view::npos ? pattern.size() : end) - first;
  return std::string(pattern.substr(0, first)) + FormatFloat(std::string(digits, '0'), static_cast<double>(number)) +
         std::string(end == std::string_view::npos ? std::string_view() : pattern.substr(end));
}

// Matches literal characters one to one; a "#" run of h takes every digit that follows in name,
// greedily, and needs at least h of them. "PCA_####" fits "PCA_12345" (5 digits for 4 "#") but not
// "PCA_012" (3 digits).
bool NameFits(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  while (p < pattern.size()) {
    if (pattern[p] != '#') {
      if (n == name.size() || name[n] != pattern[p]) return false;
      ++p, ++n;
      continue;
    }
    size_t hashes = 0, digits = 0;
    for (; p < pattern.size() && pattern[p] == '#'; ++p) ++hashes;
    for (; n < name.size() && std::isdigit(static_cast<unsigned char>(name[n])) != 0; ++n) ++digits;
    if (digits < hashes) return false;
  }
  // The name must be used up too, so "BEMnodes" does not fit "BEMnodes_1", nor "BEMnodes_#" fit
  // "BEMnodes": a BEM surface's plain and numbered rows stay apart.
  return n == name.size();
}

// The first row whose pattern fits the name decides. A class outside that row's list stops the
// search and throws rather than trying later rows, so raw_data written as double is accepted,
// while raw_data as uint8 throws.
const TVariableSpec& SpecOf(const TStep& step, const TVariable& variable) {
  for (const TVariableSpec& spec : step.Variables) {
    if (!NameFits(spec.Name, variable.Name)) continue;
    if (std::find(spec.Classes.begin(), spec.Classes.end(), variable.Class) == spec.Classes.end()) break;
    return spec;
  }
  throw std::logic_error(std::string("the step ") + step.Name + " wrote " + variable.Name +
                         ", which its row of the table of steps does not list with that class");
}

// Keep whenever the option is off; with it on, the row's own rule applies, LeaveOut for ExamDate
// and Replace for MeasId__.
TSubjectRule SubjectRuleInForce(bool noSubject, TSubjectRule rule) { return noSubject ? rule : TSubjectRule::Keep; }

namespace {

// A text's 64-bit FNV-1a digest in hexadecimal, "digest 0123456789ABCDEF".
std::string Digest(const std::string& text) {
  // The 64-bit FNV-1a offset basis; each byte is XORed in before the multiply by the FNV prime,
  // and the cast to uint8_t makes a char above 127 hash as its byte value rather than a
  // sign-extended one.
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ULL;
  }
  // "digest " and 16 zero-padded upper-case hex digits take 23 characters, 24 with the terminator,
  // within the 32 here.
  char digest[32];
  std::snprintf(digest, sizeof digest, "digest %016" PRIX64, hash);
  return digest;
}

}  // namespace

// Only a char variable held as one text qualifies. The name stays and the text becomes its digest,
// which depends on the text alone, so two files of one measurement show the same MeasId__ digest.
TVariable Replaced(TVariable variable) {
  if (variable.Class != TMatClass::Char || variable.TextPieces) {
    throw std::logic_error("only a text variable can be written as a digest, not " + variable.Name);
  }
  return TextVariable(std::move(variable.Name), Digest(variable.Text));
}

TConversionPlan TConversionPlan::Ordinary() {
  TConversionPlan plan;
  for (const TStep& step : StepTable()) plan.Steps.push_back(step.Id);
  return plan;
}

TConversionPlan TConversionPlan::FromDisk() {
  // Starts with no steps and AlwaysNumbered naming, then adds the 16 rows marked FromDisk in table
  // order.
  TConversionPlan plan{{}, TNaming::AlwaysNumbered};
  for (const TStep& step : StepTable()) {
    if (step.FromDisk) plan.Steps.push_back(step.Id);
  }
  return plan;
}

bool TConversionPlan::Has(TVariableStep step) const {
  return std::find(Steps.begin(), Steps.end(), step) != Steps.end();
}

}  // namespace quorvel

#include "convert/steps.h"

#include <algorithm>

namespace quorvel {

const std::vector<TStep>& StepTable() {
  using enum TVariableStep;
  using enum TStep::TPlace;
  // Whether a step's variables convert what the file holds, and whether they
  // name or date the person measured.
  constexpr bool Content = true, Identity = false;
  constexpr bool Subject = true, NoSubject = false;
  static const std::vector<TStep> steps = {
      // The measurement information, the averages, BEM model and MRI volume.
      {ChannelInformation, "ChInform",
       "each channel's location and orientation (12 x channels)",
       quorvel::ChannelInformation, BeforeRawData, Content, NoSubject, true},
      {ProjectionVectors, "PCA_0001, PCA_0002, ...",
       "the projection vectors",
       quorvel::ProjectionVectors, BeforeRawData, Content, NoSubject, true},
      {DigitizedPoints, "DigitPts",
       "the digitised points, x, y, z in m",
       quorvel::DigitizedPoints, BeforeRawData, Content, NoSubject, true},
      {Transformations, "HEAD2MRI, MEG2HEAD",
       "the coordinate transformations, rotation, translation and their inverses (3 x 8)",
       quorvel::Transformations, BeforeRawData, Content, NoSubject, true},
      {AveragedResponses, "ave_0001, ave_0002, ..., AveNames, AveCount",
       "the averaged responses, their names and the number of epochs of each",
       quorvel::AveragedResponses, BeforeRawData, Content, NoSubject, false},
      {BemModel, "BEMnodes, triangle, NormNode (_1, _2, ... but the last surface), PtntlMtx",
       "the BEM model's surfaces and its potential matrix",
       quorvel::BemModel, BeforeRawData, Content, NoSubject, false},
      {MriVolume, "Volume3D, slice2MR",
       "the MRI slices as uint8 and their transformation",
       quorvel::MriVolume, BeforeRawData, Content, NoSubject, false},
      {ChannelNames, "ChanName, BadChanl, BadNames",
       "the channel names cut or padded to eight characters, the bad channels as numbers and as names",
       quorvel::ChannelNames, BeforeRawData, Content, NoSubject, true},
      {ExamDate, "ExamDate",
       "the measurement date in Japanese time (UTC+9)",
       quorvel::ExamDate, BeforeRawData, Content, Subject, true},
      {Examinee, "Examinee",
       "the examinee's name, age and sex",
       quorvel::Examinee, BeforeRawData, Content, Subject, true},
      // Then "CalXRnge" and "raw_data", and after them:
      {ChannelDescriptions, "ChanLabels, ChanTypes, ChanUnits, CoilTypes",
       "whole channel names, types in MNE-Python's words, the unit of raw_data x CalXRnge, coil types",
       quorvel::ChannelDescriptions, AfterRawData, Content, NoSubject, true},
      {SampleNumbers, "FirstSample, DataGaps",
       "the sample number of the file's first column and, for each data skip, the column after which samples are "
       "missing and how many",
       quorvel::SampleNumbers, AfterRawData, Content, NoSubject, true},
      {Annotations, "AnnotOnsets, AnnotDurations, AnnotLabels",
       "the annotations: onsets from the file's first sample and durations in s, and their labels",
       quorvel::AnnotationVariables, AfterRawData, Content, NoSubject, true},
      {EventList, "EventList",
       "an event list: sample, value before, value after",
       quorvel::EventListVariable, AfterRawData, Content, NoSubject, true},
      {DigitizedKinds, "DigitKinds",
       "the kind (1 cardinal, 2 HPI, 3 EEG, 4 extra) and number of each digitised point",
       quorvel::DigitizedKinds, AfterRawData, Content, NoSubject, true},
      {MeasurementDate, "MeasDateUTC",
       "the measurement date in ISO 8601, UTC, with microseconds",
       quorvel::MeasurementDateUtc, AfterRawData, Identity, Subject, true},
      {FileIdentity, "SourceFile, NextFile, MeasId__",
       "the FIFF file's name, the next file of a split set, and the measurement's identifier",
       quorvel::FileIdentity, AfterRawData, Identity, NoSubject, true},
  };
  return steps;
}

const TStep& StepOf(TVariableStep id) {
  const std::vector<TStep>& steps = StepTable();
  return *std::find_if(steps.begin(), steps.end(), [id](const TStep& step) { return step.Id == id; });
}

TConversionPlan TConversionPlan::Ordinary() {
  TConversionPlan plan;
  for (const TStep& step : StepTable()) plan.Steps.push_back(step.Id);
  return plan;
}

TConversionPlan TConversionPlan::FromDisk() {
  TConversionPlan plan{{}, TNaming::AlwaysNumbered};
  for (const TStep& step : StepTable()) {
    if (step.FromDisk) plan.Steps.push_back(step.Id);
  }
  return plan;
}

TConversionPlan TConversionPlan::WithoutSubject() const {
  TConversionPlan plan{{}, Naming};
  for (const TVariableStep step : Steps) {
    if (!StepOf(step).Subject) plan.Steps.push_back(step);
  }
  return plan;
}

bool TConversionPlan::Has(TVariableStep step) const {
  return std::find(Steps.begin(), Steps.end(), step) != Steps.end();
}

}  // namespace quorvel

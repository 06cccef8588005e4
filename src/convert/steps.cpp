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
      {ChannelInformation, "ChInform", quorvel::ChannelInformation, BeforeRawData, Content, NoSubject, true},
      {ProjectionVectors, "PCA_0001, PCA_0002, ...", quorvel::ProjectionVectors, BeforeRawData, Content, NoSubject, true},
      {DigitizedPoints, "DigitPts", quorvel::DigitizedPoints, BeforeRawData, Content, NoSubject, true},
      {Transformations, "HEAD2MRI, MEG2HEAD", quorvel::Transformations, BeforeRawData, Content, NoSubject, true},
      {AveragedResponses, "ave_0001, ave_0002, ..., AveNames, AveCount", quorvel::AveragedResponses, BeforeRawData,
       Content, NoSubject, false},
      {BemModel, "BEMnodes, triangle, NormNode (_1, _2, ... but the last surface), PtntlMtx", quorvel::BemModel,
       BeforeRawData, Content, NoSubject, false},
      {MriVolume, "Volume3D, slice2MR", quorvel::MriVolume, BeforeRawData, Content, NoSubject, false},
      {ChannelNames, "ChanName, BadChanl, BadNames", quorvel::ChannelNames, BeforeRawData, Content, NoSubject, true},
      {ExamDate, "ExamDate", quorvel::ExamDate, BeforeRawData, Content, Subject, true},
      {Examinee, "Examinee", quorvel::Examinee, BeforeRawData, Content, Subject, true},
      // Then "CalXRnge" and "raw_data", and after them:
      {ChannelDescriptions, "ChanLabels, ChanTypes, ChanUnits, CoilTypes", quorvel::ChannelDescriptions, AfterRawData,
       Content, NoSubject, true},
      {SampleNumbers, "FirstSample, DataGaps", quorvel::SampleNumbers, AfterRawData, Content, NoSubject, true},
      {Annotations, "AnnotOnsets, AnnotDurations, AnnotLabels", quorvel::AnnotationVariables, AfterRawData, Content,
       NoSubject, true},
      {EventList, "EventList", quorvel::EventListVariable, AfterRawData, Content, NoSubject, true},
      {DigitizedKinds, "DigitKinds", quorvel::DigitizedKinds, AfterRawData, Content, NoSubject, true},
      {MeasurementDate, "MeasDateUTC", quorvel::MeasurementDateUtc, AfterRawData, Identity, Subject, true},
      {FileIdentity, "SourceFile, NextFile, MeasId", quorvel::FileIdentity, AfterRawData, Identity, NoSubject, true},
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

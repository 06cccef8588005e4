#include "convert/steps.h"

#include <algorithm>

namespace quorvel {

const std::vector<TStep>& StepTable() {
  using enum TVariableStep;
  static const std::vector<TStep> steps = {
      {ChannelInformation, "ChInform", quorvel::ChannelInformation, true},
      {ProjectionVectors, "PCA_0001, PCA_0002, ...", quorvel::ProjectionVectors, true},
      {DigitizedPoints, "DigitPts", quorvel::DigitizedPoints, true},
      {Transformations, "HEAD2MRI, MEG2HEAD", quorvel::Transformations, true},
      {AveragedResponses, "ave_0001, ave_0002, ..., AveNames, AveCount", quorvel::AveragedResponses, false},
      {BemModel, "BEMnodes, triangle, NormNode (_1, _2, ... but the last surface), PtntlMtx", quorvel::BemModel,
       false},
      {MriVolume, "Volume3D, slice2MR", quorvel::MriVolume, false},
      {ChannelNames, "ChanName, BadChanl, BadNames", quorvel::ChannelNames, true},
      {ExamDate, "ExamDate", quorvel::ExamDate, true},
      {Examinee, "Examinee", quorvel::Examinee, true},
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

bool TConversionPlan::Has(TVariableStep step) const {
  return std::find(Steps.begin(), Steps.end(), step) != Steps.end();
}

}  // namespace quorvel

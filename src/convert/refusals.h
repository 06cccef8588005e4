#pragma once
// What a MAT-file cannot take of what a FIFF file holds, decided from the
// file's recording index and a conversion's plan, before any output exists:
// the facts the index found (a buffer of another type, a matrix that does not
// hold its dimensions, ...) and the limits of a MAT variable, said as the
// reason a file is not converted.
#include "convert/steps.h"
#include "fiff/recording_index.h"
#include "platform/warnings.h"

namespace quorvel {

// The source gives the positions the reasons name.
// Throws TFormatError naming the file for the first of its contents the
// plan's steps meet that cannot be stored: the raw data, then the averages,
// then the BEM model.
void RefuseWhatCannotBeStored(const TRecordingIndex& index, const TTagSource& source, const TConversionPlan& plan);

// What the plan's steps leave out of a file that still converts: the
// index's warnings, and MRI slices that form no volume.
TWarnings ConversionWarnings(const TRecordingIndex& index, const TTagSource& source, const TConversionPlan& plan);

// Throws TRefusedError when a conversion would write no variable at all,
// saying what the file holds that is not converted ("nothing to convert: 3
// digitised points before any HPI-slopes tag are not converted").
void RefuseNothingToConvert(const TRecordingIndex& index, const TConversionPlan& plan, bool writesNoVariable);

}  // namespace quorvel

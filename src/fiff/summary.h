#pragma once
// The summary report of a FIFF file: a line with its name and size, then one
// section per kind of content it holds (general information, projections,
// digitised points, channels, raw data, averages, BEM model).
#include <string>
#include <vector>

#include "fiff/fiff.h"
#include "fiff/recording_index.h"

namespace quorvel {

// The lines of the summary of a loaded file and its index; without the
// subject, without what names or dates the person measured (the general
// section: the measured date, name, birthday and age).
std::vector<std::string> MakeSummary(TFiff& fiff, const TRecordingIndex& index, bool withSubject = true);

}  // namespace quorvel

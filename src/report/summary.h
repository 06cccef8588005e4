#pragma once
// The summary report of a FIFF file: a line with its name and size, then one
// section per kind of content it holds (general information, projections,
// digitised points, channels, raw data, averages, BEM model).
#include <functional>
#include <string>

#include "fiff/fiff.h"
#include "fiff/recording_index.h"

namespace quorvel {

// The summary of a loaded file and its index, each line handed to addLine as
// soon as it is made. It says no more than four times the file's size and
// 64 KiB (a line says where a summary stops short of that). Without the
// subject, without what names or dates the person measured (the general
// section: the measured date, name, birthday and age).
void MakeSummary(TFiff& fiff, const TRecordingIndex& index, const std::function<void(const std::string&)>& addLine,
                 bool withSubject = true);

}  // namespace quorvel

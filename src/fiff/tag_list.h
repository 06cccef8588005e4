#pragma once
// The tag listing of a FIFF file: one line per tag in file order, with the
// tag's position and header and, for the kinds it knows, a label and the
// decoded value. Runs of tags that come by the hundred are folded into two
// lines.
#include <functional>
#include <string>

#include "fiff/recording_index.h"
#include "fiff/tag_source.h"

namespace quorvel {

// Hands each line of the listing to addLine as soon as it is final.
void MakeTagList(TTagSource& source, const TRecordingIndex& index,
                 const std::function<void(const std::string&)>& addLine);

}  // namespace quorvel

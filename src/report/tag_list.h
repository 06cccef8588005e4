#pragma once
// The tag listing of a FIFF file: one line per tag in file order, with the
// tag's position and header and, for the kinds it knows, a label and the
// decoded value. Runs of tags that come by the hundred are folded into two
// lines.
#include <functional>
#include <string>
#include <string_view>

#include "fiff/recording_index.h"
#include "fiff/tag_source.h"

namespace quorvel {

// Where the listing goes: its lines in pieces, each line ended by EndLine.
class TListingOut {
 public:
  virtual ~TListingOut() = default;
  virtual void Write(std::string_view piece) = 0;
  virtual void EndLine() = 0;
};

// Writes each line of the listing as soon as it is final; a line of many
// values goes out in pieces, never held whole.
void MakeTagList(TTagSource& source, const TRecordingIndex& index, TListingOut& out);
// The same, line by line.
void MakeTagList(TTagSource& source, const TRecordingIndex& index,
                 const std::function<void(const std::string&)>& addLine);

}  // namespace quorvel

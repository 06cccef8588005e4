/*
 * Keeps one TWarning record per kind, subject and file, found by a linear scan. Add either creates
 * a record holding the first place's text or counts the new place into the existing record. Append
 * merges another list in the same way, keeping first-found order. WarningText says a record found
 * once as its own text, and a record found more often as a sentence for its kind, built by
 * ManyText, with the count and the byte span.
 */
#include "platform/warnings.h"

#include <limits>
#include <utility>

#include "platform/format.h"

namespace quorvel {

namespace {


// What places of a kind found count times, from byte first to byte last,
// are, as one sentence.
std::string ManyText(const TWarning& w) {
  const std::string n = GroupedText(w.Count);
  const std::string span = " from byte " + GroupedText(w.First) + " to byte " + GroupedText(w.Last);
  switch (w.Kind) {
    case TDamage::UnknownKindKept:
      return n + " tag headers" + span + " name no known kind: their data are not used";
    case TDamage::UnknownKindResynced:
      return n + " tag headers" + span + " name no known kind: each was read one byte further on";
    case TDamage::ShortRecord:
      return n + " tags of " + w.Subject + span + " hold fewer bytes than their records: their values are left out";
    case TDamage::ShortValue:
      return n + " tags of the " + w.Subject + span + " hold fewer bytes than their values: they are left out";
    case TDamage::ShortDate:
      return n + " measurement dates" + span + " hold fewer than the 4 bytes of a date: they are left out";
    case TDamage::HugeNameList:
      return n + " bad-channel name lists" + span +
             " hold far more bytes than any list of channel names: they are left out";
    case TDamage::UnmatchedEnd:
      return n + " block ends" + span + " do not end the block open there: they close nothing";
    case TDamage::MatElementShort:
      return n + " elements" + span + " are shorter than the fields of an array: their lines show only what they hold";
    // Kinds without a sentence of their own reuse the first place's text, followed by the count
    // and the span.
    default:
      // Kinds found once in a file (the walk stops once, the file ends once).
      return w.Text + " (found " + n + " times," + span + ")";
  }
}

}  // namespace

std::string WarningText(const TWarning& warning) {
  // A count of 1 means only the first place was found, so its text is said as it was found.
  return warning.File + ": " + (warning.Count == 1 ? warning.Text : ManyText(warning));
}

TWarning* TWarnings::Find(TDamage kind, const std::string& file, std::string_view subject) {
  // A file has a handful of kinds: a walk over them costs nothing.
  for (TWarning& warning : FAll) {
    // The subject is part of the key: a ShortValue for two different subjects makes two records.
    if (warning.Kind == kind && warning.Subject == subject && warning.File == file) return &warning;
  }
  return nullptr;
}

void TWarnings::Count(TWarning& warning, int64_t last, int64_t more) {
  warning.Last = last;
  // The count saturates rather than overflowing: with Count at the maximum minus 1 and more = 5,
  // the result is the maximum. Last moves forward; First stays where the record was made.
  warning.Count = more > std::numeric_limits<int64_t>::max() - warning.Count ? std::numeric_limits<int64_t>::max()
                                                                             : warning.Count + more;
}

void TWarnings::Add(TDamage kind, const std::string& file, int64_t byte, std::string text, std::string_view subject) {
  // The lambda moves the text out and is called only when a new record is made, so an added place
  // that is merely counted does not copy the text.
  Add(kind, file, byte, [&text] { return std::move(text); }, subject);
}

void TWarnings::Append(const TWarnings& more) {
  for (const TWarning& warning : more.FAll) {
    if (TWarning* found = Find(warning.Kind, warning.File, warning.Subject)) {
      // A merged record takes the other record's Last and adds its Count; this record's First and
      // Text stay.
      Count(*found, warning.Last, warning.Count);
    } else {
      FAll.push_back(warning);
    }
  }
}

std::vector<std::string> TWarnings::Texts() const {
  std::vector<std::string> texts;
  for (const TWarning& warning : FAll) texts.push_back(WarningText(warning));
  return texts;
}

}  // namespace quorvel

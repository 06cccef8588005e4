#pragma once
// The running parts of the commands: each takes one named file, does the
// command's work on it and reports what happened: done, with the files
// written, or refused, with the reason the refusing code gave. The window's
// commands call them after their dialogs; the command line calls them for
// the files it is given.
#include <functional>
#include <string>
#include <vector>

#include "app/core/command_output.h"
#include "convert/conversion.h"
#include "convert/settings.h"
#include "fiff/fiff.h"
#include "fiff/recording_index.h"
#include "formats/dipole.h"
#include "matfile/mat_writer.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/output_file.h"
#include "platform/warnings.h"

namespace quorvel {

// What became of one file: done, with the files written; refused (the file
// is not one the command uses, or one of its outputs may not be written);
// or failed (an error stopped it). Either way with what was said of it.
struct TOutcome {
  bool Done = false;
  std::string Reason;                 // why the file was refused, or the error that stopped it
  std::vector<std::string> Outputs;   // the files written, in order
  TWarnings Warnings;                 // what of the file could not be used
  std::vector<std::string> Stale;     // outputs of an earlier run beside them, left as they were
  std::vector<std::string> Notes;     // what a researcher needs to know of a file that was done
  bool Failed = false;                // stopped by an error, whose message is the reason

  static TOutcome Completed(std::vector<std::string> outputs = {}, TWarnings warnings = {}) {
    return {true, {}, std::move(outputs), std::move(warnings), {}, {}};
  }
  static TOutcome Refused(std::string reason, TWarnings warnings = {}) {
    return {false, std::move(reason), {}, std::move(warnings), {}, {}};
  }
  static TOutcome FailedWith(std::string message) { return {false, std::move(message), {}, {}, {}, {}, true}; }
};

// The outcome of one file of a batch: what work returns, or, when work throws
// (the file cannot be opened or written, or its content is refused on the
// way), a failed outcome with the error's message. The window and the command
// line run each file of a batch through it, so a file that cannot be used
// never stops the files after it.
TOutcome OutcomeOf(const std::function<TOutcome()>& work);

// How the convert command handles a file, by how the extension text of its
// name (platform/paths.h) begins:
// ".bdi" dipoles, ".mtg" montage, ".mesh" mesh, anything else FIFF.
enum class TFileKind { Dipole, Montage, Mesh, Fiff };
TFileKind KindOf(const std::string& path);

// What the convert command did not do with a refused file of a kind: "not
// converted", or "not recognised" for a montage file, which it only checks.
std::string ConvertNotDone(TFileKind kind);

// The line that names a file that could not be used: "NAME: NOT-DONE (REASON)".
std::string NotDoneLine(const std::string& name, const std::string& notDone, const std::string& reason);

// The log line of a warning: "warning: TEXT"; of a note: "note: TEXT".
std::string WarningLine(const std::string& warning);
std::string NoteLine(const std::string& note);
// The line that names a file written for an input: "NAME: wrote OUTPUT".
std::string WroteLine(const std::string& name, const std::string& output);

// A run identifier no other run shares: the clock's time in UTC, the
// process id and four random bytes, "20240105T093015-4711-9f3a1c7e".
std::string NewRunIdentifier(const TClock& clock);

class TFileCommands {
 public:
  // Files of at least this size are converted from disk by the disk command;
  // smaller ones the ordinary way.
  static constexpr int64_t kFromDiskSize = 300000000;

  // One run: every MAT-file written through these commands carries the same
  // new run identifier in its header, so that the parts of one conversion
  // can be told from those of another.
  TFileCommands(TCommandOutput& output, TMatWriter& writer, TSettings settings = {});

  // The convert command's handling of one file, by its kind.
  TOutcome Convert(const std::string& path);
  // A FIFF file: its summary in the log, then its MAT-files, split by the
  // maximum output size.
  TOutcome ConvertFiff(const std::string& path);
  // A dipole file: "binaryDP" in its ".mat" sibling (nothing for an empty one).
  TOutcome ConvertDipoles(const std::string& path);
  // A montage file: its path in a message when its signature is right.
  TOutcome CheckMontage(const std::string& path);
  // A mesh file: "NodesPts" and "triangle" in its "_mesh.mat".
  TOutcome ConvertMesh(const std::string& path);
  // The disk command: a file below kFromDiskSize the ordinary way; a larger
  // one walked straight from disk into always-numbered MAT-files, then the
  // log line ">>>>The fiff with N bytes was Converted!<<<<<".
  TOutcome ConvertFromDisk(const std::string& path);

  // The summary of a FIFF file in the log, replacing what it held.
  TOutcome Summarize(const std::string& path);
  // One log line per dipole of a dipole file.
  TOutcome ListDipoles(const std::string& path);
  // The tag listing of a FIFF file, appended to the log.
  TOutcome ListTags(const std::string& path);
  // The MAT-file inspector: "This is Mat-file" or "This is not Mat-file!",
  // then one line per element; refused when it is not a MAT-file.
  TOutcome InspectMat(const std::string& path);
  // The images command: the MRI slices of a FIFF file as image001.bmp, ...
  // in its folder, and the log line with their number. An image claimed by
  // another file of this run (or that would replace an input) throws
  // TRefusedError.
  TOutcome SaveImages(const std::string& path);

 private:
  // Shows the warnings in the log and hands them on with the outcome.
  TOutcome CompletedWithWarnings(std::vector<std::string> outputs, const TWarnings& warnings);
  // A loaded FIFF file's summary in the log, then its MAT-files.
  TOutcome ConvertLoaded(TFiff& fiff);
  // The FIFF conversion of a file whose tags are read: by the plan, into
  // its outputs; the stale outputs of an earlier run beside them named.
  // said: the bytes already said of the file (its summary).
  TOutcome ConvertTags(TTagSource& source, const TRecordingIndex& index, const TConversionPlan& plan,
                       int64_t said = 0);
  // One MAT-file of input under name: claimed for this run, written by
  // write, committed, then savedLine in the log; gives the output's path.
  std::string WriteMatFile(const std::string& input, const std::string& name,
                           const std::function<void(TMatWriter&)>& write, const std::string& savedLine);

  TCommandOutput& FOutput;
  TMatWriter& FWriter;
  TSettings FSettings;
  // The outputs of this run: none may replace an input or be written twice.
  TOutputClaims FClaims;
};

}  // namespace quorvel

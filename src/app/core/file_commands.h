#pragma once
// The running parts of the commands: each takes one named file, does the
// command's work on it and reports what happened: done, with the files
// written, or refused, with the reason the refusing code gave. The window's
// commands call them after their dialogs; the command line calls them for
// the files it is given.
#include <string>
#include <vector>

#include "app/core/command_output.h"
#include "fiff/fiff.h"
#include "formats/dipole.h"
#include "matfile/mat_writer.h"
#include "platform/output_file.h"

namespace quorvel {

struct TOutcome {
  bool Done = false;
  std::string Reason;                 // why the file was refused
  std::vector<std::string> Outputs;   // the files written, in order
  std::vector<std::string> Warnings;  // what of a file that was done could not be used
  std::vector<std::string> Stale;     // outputs of an earlier run beside them, left as they were

  static TOutcome Completed(std::vector<std::string> outputs = {}, std::vector<std::string> warnings = {}) {
    return {true, {}, std::move(outputs), std::move(warnings), {}};
  }
  static TOutcome Refused(std::string reason) { return {false, std::move(reason), {}, {}, {}}; }
};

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

// The log line of a warning: "warning: TEXT".
std::string WarningLine(const std::string& warning);

class TFileCommands {
 public:
  TFileCommands(TCommandOutput& output, TForm2& form2) : Output(output), Form2(form2) {}

  // Replaces the log's content by the summary of a loaded FIFF file.
  void ShowSummary(TFiff& fiff);

  // A FIFF file: its summary in the log, then its MAT-files, split by the
  // maximum output size given as the size button's caption.
  TOutcome ConvertFiff(const std::string& path, const std::string& maxSizeCaption);
  // A dipole file: "binaryDP" in its ".mat" sibling (nothing for an empty one).
  TOutcome ConvertDipoles(const std::string& path);
  // A montage file: its path in a message when its signature is right.
  TOutcome CheckMontage(const std::string& path);
  // A mesh file: "NodesPts" and "triangle" in its "_mesh.mat".
  TOutcome ConvertMesh(const std::string& path);
  // The conversion from disk: a file below kFromDiskSize the ordinary way;
  // a larger one walked straight from disk into always-numbered MAT-files,
  // then the log line ">>>>The fiff with N bytes was Converted!<<<<<".
  static constexpr int64_t kFromDiskSize = 300000000;
  TOutcome ConvertFromDisk(const std::string& path, const std::string& maxSizeCaption);
  // The convert command's handling of one file, by its kind.
  TOutcome ConvertFile(const std::string& path, const std::string& maxSizeCaption);

  // The summary of a FIFF file in the log.
  TOutcome SummarizeFiff(const std::string& path);
  // One log line per dipole of a dipole file.
  TOutcome ListDipoles(const std::string& path);
  // The tag listing of a FIFF file, appended to the log.
  TOutcome ListTags(const std::string& path);
  // The MAT-file inspector: "This is Mat-file" or "This is not Mat-file!",
  // then one line per element; refused when it is not a MAT-file.
  TOutcome InspectMat(const std::string& path);
  // The MRI slices of a FIFF file as image001.bmp, ... in its folder, and the
  // log line with their number. An image claimed by another file of this run
  // (or that would replace an input) throws TRefusedError.
  TOutcome SaveImages(const std::string& path);

  // The dipole parts, on an opened file: one log line per dipole, and
  // "binaryDP" in its ".mat" sibling (nothing for a file without dipoles).
  void ReportDipoles(TDipoleFile& dipoles);
  std::vector<std::string> ConvertBdip(TDipoleFile& dipoles);

  TCommandOutput& Output;
  TForm2& Form2;
  // The outputs of this run: none may replace an input or be written twice.
  TOutputClaims Claims;

 private:
  // Shows the warnings in the log and hands them on with the outcome.
  TOutcome CompletedWithWarnings(std::vector<std::string> outputs, std::vector<std::string> warnings);
};

}  // namespace quorvel

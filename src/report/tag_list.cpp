// The tag listing: one line per tag in file order, with the tag's position and
// header, then, for the kinds it knows, a label and the decoded value. It is a
// view for checking a file's structure, so it never stops at a tag it does not
// know; runs of tags that come by the hundred are folded into two lines.
#include "report/tag_list.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "fiff/codes.h"
#include "fiff/records.h"
#include "fiff/tag_kinds.h"
#include "platform/bounded_lines.h"
#include "platform/format.h"
#include "report/code_names.h"

namespace quorvel {

namespace {

const char* const kTab2 = "\t\t";
constexpr int32_t kDirectoryEntryBytes = 16;

// A kind whose tags are folded: the line that opens a run and the text after
// the run's count.
struct TFold {
  const char* Header;
  const char* CountText;
};

const TFold* FoldOf(int32_t tagKind) {
  static const TFold kChannels{"****** channnel info ******", " ch ******"};
  static const TFold kPoints{"****** digitized points ******", " points ******"};
  static const TFold kBuffers{"****** raw data ******", " lines ******"};
  static const TFold kAverages{"****** average data ******", " ch ******"};
  switch (tagKind) {
    case kind::ChInfo: return &kChannels;
    case kind::DigPoint: return &kPoints;
    case kind::DataBuffer: return &kBuffers;
    case kind::AveData: return &kAverages;
    default: return nullptr;
  }
}

// "&00001234:203 30 96 ", with the next word before the last blank when it is not 0.
std::string Prefix(const TTagEntry& e) {
  std::string line = "&" + HexText(e.Position) + ":" + std::to_string(e.Kind) + " " + std::to_string(e.Type) +
                     " " + std::to_string(e.Size) + " ";
  if (e.Next != 0) line += std::to_string(e.Next) + " ";
  return line;
}

// Lines are written in pieces of about this size, so that no line, however
// many values a tag holds, is held whole.
constexpr size_t kPieceBytes = 64 * 1024;

class TTagLister {
 public:
  TTagLister(TTagSource& source, const TRecordingIndex& index, TListingOut& out) : FSource(source), FIndex(index), FOut(out) {}

  void Run() {
    for (int32_t i = 0; i < FSource.TagCount(); ++i) {
      const TTagEntry& e = FSource.Tag(i);
      const int64_t held = FSource.DataBytesInFile(i);
      FBound.Earn(kTagHeaderBytes + held);
      FValueEnd = FSource.DataPosition(i) + held;
      FSource.SeekData(i);
      std::string line = Prefix(e);
      if (const TFold* fold = FoldOf(e.Kind)) {
        Fold(i, *fold, line);
        continue;
      }
      if (!Shows(e)) continue;
      // A line that the count line of a folded run will replace is not made.
      if (Replaced(i)) continue;
      AppendValue(i, e, line);
      Say(line);
      EndSay();
    }
  }

 private:
  // A value of the tag as text; none where the tag does not hold its bytes.
  using TValue = std::optional<std::string>;

  // Every line goes out through the bound on what may be said.
  void Say(std::string_view piece) {
    const std::string part = FBound.Take(piece);
    if (!part.empty()) FOut.Write(part);
  }
  void EndSay() {
    if (FBound.TakeEnd()) FOut.EndLine();
  }
  // Whether the tag adds a line: only the first channel-data tag after a
  // MaxFilter setting does. Keeps the counts a line depends on.
  bool Shows(const TTagEntry& e) {
    switch (e.Kind) {
      case kind::BlockStart: FRun = 0; return true;
      case kind::MaxFilterNumbers: FChData = 0; return true;
      case kind::MaxFilterChData: return FChData++ == 0;
      default: return true;
    }
  }

  // Whether the line of tag i is replaced: the next tag that adds a line or
  // counts a run is a folded tag that continues a run.
  bool Replaced(int32_t i) const {
    int64_t ch_data = FChData;
    for (int32_t j = i + 1; j < FSource.TagCount(); ++j) {
      const int32_t k = FSource.Tag(j).Kind;
      if (k == kind::MaxFilterChData && ch_data++ != 0) continue;
      return FoldOf(k) != nullptr && FRun > 0;
    }
    return false;
  }

  // Writes line when it has grown large: the rest of it follows.
  void Spill(std::string& line) {
    if (line.size() < kPieceBytes) return;
    Say(line);
    line.clear();
  }

  // Whether the tag holds n more bytes from the position on.
  bool Holds(int64_t n) const { return FSource.Position() + n <= FValueEnd; }

  // label, the value and after, where the tag holds the value.
  static void Labelled(std::string& line, const char* label, const TValue& value, const char* after = "") {
    if (value) line += label + *value + after;
  }

  // count values read one after another, joined by separator, as many as
  // the tag holds.
  std::string Values(int count, TValue (TTagLister::*read)(), const char* separator) {
    std::string text;
    for (int k = 0; k < count; ++k) {
      const TValue value = (this->*read)();
      if (!value) break;
      text += (k == 0 ? "" : separator) + *value;
    }
    return text;
  }

  // Appends tag i's value part to line: a value the tag does not hold (a
  // tag cut short) is left out, never read from the tag after it.
  void AppendValue(int32_t i, const TTagEntry& e, std::string& line) {
    switch (e.Kind) {
      case kind::FileId: Labelled(line, "FIFF ID = ", Id()); break;
      case kind::DirPointer:
      case kind::FreeList: Labelled(line, "\t\t[&", Hex(), "]"); break;
      case kind::Directory: line += "directory = " + std::to_string(e.Size / kDirectoryEntryBytes) + "..."; break;
      case kind::BlockId: Labelled(line, "Block ID = ", Id()); break;
      case kind::BlockStart: Labelled(line, kTab2, BlockText(i)); break;
      case kind::BlockEnd: Labelled(line, kTab2, BlockText(i)); break;
      case kind::Nop: line += "NOP"; break;
      case kind::ParentFileId: Labelled(line, "parent file ID = ", Id()); break;
      case kind::ParentBlockId: Labelled(line, "parent block ID = ", Id()); break;
      case kind::BlockText:
      case kind::Comment:
      case kind::MeasText: line += Text(e); break;
      case kind::DacqPars: line += "dacq pars = ..."; break;
      case kind::DacqStim: line += "dacq stim = " + Text(e); break;
      case kind::NChan: Labelled(line, "ch = ", Int()); break;
      case kind::SFreq: Labelled(line, "sfreq = ", S3()); break;
      case kind::DataPack: Labelled(line, "data pack = ", Int()); break;
      case kind::MeasDate:
        if (FIndex.HoldsDate(i)) line += "meas = " + SecondsDateText(FSource.ReadInt());
        break;
      case kind::Nave: Labelled(line, "nave = ", Int()); break;
      case kind::FirstSample: Labelled(line, "First sample = ", Int()); break;
      case kind::LastSample: Labelled(line, "Last sample = ", Int()); break;
      case kind::AspectKind: line += "aspect kind = ..."; break;
      case kind::EventValues: Ints(i, line += "STI = "); break;
      case kind::Experimenter: line += "experimenter = " + Text(e); break;
      case kind::HpiSlopes: line += "HPI slope ..."; break;
      case kind::LowPass: Labelled(line, "low pass = ", S3(), " Hz"); break;
      case kind::BadChannels: BadPositions(i, line += "bad channel = "); break;
      case kind::CoordTrans:
        if (const TTransformation* t = Transformation(i)) {
          line += FrameName(t->From) + "->" + FrameName(t->To) + " matrix";
        }
        break;
      case kind::HighPass: Labelled(line, "high pass filter = ", S3(), " Hz"); break;
      case kind::HpiCorrCoeff: line += "HPI corr coef ..."; break;
      case kind::HpiCoilMoments: line += "HPI coil moment [matrix] = ..."; break;
      case kind::HpiGoodness: Percentages(i, line += "HPI G% = "); break;
      case kind::HpiFitAccept: line += "HPI fit aspect = ..."; break;
      case kind::HpiGoodnessLimit: Percentages(i, line += "HPI G% limitation = "); break;
      case kind::HpiDistanceLimit: Labelled(line, "HPI limitation distance = ", S3()); break;
      case kind::HpiCoilsUsed: Ints(i, line += "used HPI = "); break;
      case kind::HpiDigOrder: Ints(i, line += "HPI order = "); break;
      case kind::MaxFilterCoords: line += "MaxFilter = (" + Values(3, &TTagLister::S1, ",") + ")"; break;
      case kind::MaxFilterNumbers: line += "MaxFilter = " + Values(3, &TTagLister::Int, " "); break;
      case kind::MaxFilterList: Ints(i, line += "MaxFilter = "); break;
      case kind::MaxFilterChData: line += "*** ChData " + std::to_string(e.Size) + "***"; break;
      case kind::DataSkip: Labelled(line, "data skip = ", Int()); break;
      case kind::SubjectId: Labelled(line, "subject ID = ", Int()); break;
      case kind::FirstName: line += "first name = " + Text(e); break;
      case kind::MiddleName: line += "middle name = " + Text(e); break;
      case kind::LastName: line += "last name = " + Text(e); break;
      case kind::BirthDay: Labelled(line, "birth day = ", JulianDate()); break;
      case kind::Sex: Labelled(line, "sex = ", Int()); break;
      case kind::Hand: Labelled(line, "hand = ", Int()); break;
      case kind::Weight: Labelled(line, "weight = ", S1(), "kg"); break;
      case kind::Height: Labelled(line, "height = ", S1(), "cm"); break;
      case kind::ProjectId: Labelled(line, "project ID = ", Int()); break;
      case kind::ProjectName: line += "project name = " + Text(e); break;
      case kind::EventChannels: line += "event ch = ..."; break;
      case kind::EventList: line += "event list(" + std::to_string(e.Size) + ")..."; break;
      case kind::Path: line += "path = " + Text(e); break;
      case kind::MriSourceFormat: Labelled(line, "source format = ", Coded(MriSourceName)); break;
      case kind::MriPixelEncoding: Labelled(line, "pixel encoding = ", Coded(PixelEncodingName)); break;
      case kind::MriDataOffset: Labelled(line, "data offset = ", Int()); break;
      case kind::MriPixelScale: Labelled(line, "pixel scale = ", Millimetres()); break;
      case kind::MriPixelData: line += "MRI data ..."; break;
      case kind::MriWidth: Labelled(line, "MRI width = ", Int(), " pixel"); break;
      case kind::MriWidthM: Labelled(line, "MRI width = ", Millimetres()); break;
      case kind::MriHeight: Labelled(line, "MRI height = ", Int(), " pixel"); break;
      case kind::MriHeightM: Labelled(line, "MRI height = ", Millimetres()); break;
      case kind::MriSceneAim: line += "MRI scene aim = " + Values(3, &TTagLister::S1, " "); break;
      case kind::ProjKind: Labelled(line, "projection = ", Coded(ProjectionKindName)); break;
      case kind::ProjVectorNo: Labelled(line, "vector = ", Int()); break;
      case kind::ProjVectors: Labelled(line, "SSP[", MatrixDimensions(i), "]"); break;
      case kind::ProjChNameList: line += "channel name list = ..."; break;
      default: break;  // a kind without a label: the header alone
    }
  }

  // A folded tag: the first of a run adds the header line and its count line
  // after it; every later one replaces the last line by its count line.
  void Fold(int32_t i, const TFold& fold, const std::string& prefix) {
    ++FRun;
    if (FRun == 1) {
      Say(prefix + fold.Header);
      EndSay();
    }
    if (Replaced(i)) return;
    Say(prefix + "****** " + std::to_string(FRun) + fold.CountText);
    EndSay();
  }

  // The transformation of tag i; none for one whose record is not whole.
  const TTransformation* Transformation(int32_t i) const {
    const std::vector<TTransformation>& all = FIndex.Transformations();
    const auto found = std::lower_bound(all.begin(), all.end(), i,
                                        [](const TTransformation& t, int32_t tag) { return t.Tag < tag; });
    return found != all.end() && found->Tag == i ? &*found : nullptr;
  }

  // "[101 meas_info]", or "[101]" when the next tag's first integer is the
  // same block kind (the end of one block and the start of the next).
  TValue BlockText(int32_t i) {
    const std::optional<int32_t> block_kind = FSource.TagInt(i);
    if (!block_kind) return {};
    if (i + 1 < FSource.TagCount() && FSource.TagInt(i + 1) == block_kind) {
      return "[" + std::to_string(*block_kind) + "]";
    }
    return "[" + std::to_string(*block_kind) + " " + BlockKindText(*block_kind) + "]";
  }

  // Values read at the position, each only where the tag holds its bytes.
  TValue Int() { return Holds(4) ? TValue(std::to_string(FSource.ReadInt())) : TValue(); }
  TValue Hex() { return Holds(4) ? TValue(HexText(FSource.ReadInt())) : TValue(); }
  TValue S1() { return Holds(4) ? TValue(FormatFloat("0.0", FSource.ReadFloat())) : TValue(); }
  TValue S3() { return Holds(4) ? TValue(FormatFloat("0.000", FSource.ReadFloat())) : TValue(); }
  TValue Millimetres() { return Holds(4) ? TValue(FormatFloat("0.0", FSource.ReadFloat() * 1000) + "mm") : TValue(); }
  // An identifier: its words up to the seconds.
  TValue Id() { return Holds(16) ? TValue(IdText(ReadIdentifier(FSource))) : TValue(); }
  TValue JulianDate() { return Holds(4) ? TValue(JulianDateText(FSource.ReadInt())) : TValue(); }
  // A code of one integer, as its text.
  TValue Coded(std::string (*name)(int32_t)) { return Holds(4) ? TValue(name(FSource.ReadInt())) : TValue(); }
  std::string Text(const TTagEntry& e) { return FSource.ReadString(e.Size); }

  // Arrays list the 4-byte values the file holds of the tag's data, however
  // many its size word declares.
  int64_t ArrayValues(int32_t i) const { return FSource.DataBytesInFile(i) / 4; }

  void Ints(int32_t i, std::string& line) {
    for (int64_t n = ArrayValues(i); n > 0; --n) {
      line += *Int() + " ";
      Spill(line);
    }
  }

  // The positions (from 0) of the entries that are not -1.
  void BadPositions(int32_t i, std::string& line) {
    const int64_t n = ArrayValues(i);
    for (int64_t position = 0; position < n; ++position) {
      if (FSource.ReadInt() != -1) line += std::to_string(position) + " ";
      Spill(line);
    }
  }

  // Fractions as percentages: 0.9512 gives "95.12% ".
  void Percentages(int32_t i, std::string& line) {
    for (int64_t n = ArrayValues(i); n > 0; --n) {
      line += FormatFloat("0.00", FSource.ReadFloat() * 100) + "% ";
      Spill(line);
    }
  }

  // "306x1" from the first two integers of the matrix trailer, where the
  // tag holds its trailer.
  TValue MatrixDimensions(int32_t i) {
    const int32_t size = FSource.Tag(i).Size;
    if (size < fifftype::MatrixTrailerBytes || !FSource.TagHolds(i, size)) return {};
    FSource.SetPosition(FSource.DataPosition(i) + size - fifftype::MatrixTrailerBytes);
    const TValue first = Int();
    return *first + "x" + *Int();
  }

  TTagSource& FSource;
  const TRecordingIndex& FIndex;
  TListingOut& FOut;
  TBoundedLines FBound;
  int64_t FValueEnd = 0;  // the end of the bytes the current tag holds
  int64_t FRun = 0;      // tags of the current folded run; restarts at each block start
  int64_t FChData = -1;  // channel-data tags since the last MaxFilter setting
};

}  // namespace

void MakeTagList(TTagSource& source, const TRecordingIndex& index, TListingOut& out) {
  TTagLister(source, index, out).Run();
}

void MakeTagList(TTagSource& source, const TRecordingIndex& index,
                 const std::function<void(const std::string&)>& addLine) {
  class TLines : public TListingOut {
   public:
    explicit TLines(const std::function<void(const std::string&)>& add) : FAdd(add) {}
    void Write(std::string_view piece) override { FLine += piece; }
    void EndLine() override {
      FAdd(FLine);
      FLine.clear();
    }

   private:
    const std::function<void(const std::string&)>& FAdd;
    std::string FLine;
  };
  TLines out(addLine);
  MakeTagList(source, index, out);
}

}  // namespace quorvel

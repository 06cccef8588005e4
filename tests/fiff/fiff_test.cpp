/*
 * Tests for loading FIFF files: the identifier check, memory versus disk mode, the tag walk with
 * its resynchronisation and stopping rules, the bound on the tag table, and big-endian reads at
 * tag positions. Each test builds bytes with TFiffBuilder, writes them into a TTempDir through
 * WriteFixture, loads them with TFiff::LoadFile, and then compares the tag table (TTagEntry
 * records), the warnings or the refusal text. RefusalOf turns a TRefusedError into its message, so
 * accepted and refused loads are checked the same way. A refused load leaves FileName empty and
 * TagCount zero. The identifier tag fills bytes 0 to 35 (a 16-byte header and 20 data bytes), so
 * the first built tag starts at byte 36.
 */
#include "fiff/fiff.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.h"
#include "support/expect_throw.h"
#include "support/fiff_builder.h"
#include "support/temp_dir.h"

namespace quorvel {

// Found by argument lookup, so they live beside TTagEntry.
bool operator==(const TTagEntry& a, const TTagEntry& b) {
  // All five fields take part, so one EXPECT_EQ on an entry checks its position, kind, type, size
  // and next together.
  return a.Position == b.Position && a.Kind == b.Kind && a.Type == b.Type && a.Size == b.Size &&
         a.Next == b.Next;
}

// Lets gtest print a mismatched entry in the same order as the TTagEntry braces in the tests,
// {position, kind, type, size, next}.
std::ostream& operator<<(std::ostream& os, const TTagEntry& e) {
  return os << "{" << e.Position << ", " << e.Kind << ", " << e.Type << ", " << e.Size << ", " << e.Next << "}";
}

namespace {

using test::TFiffBuilder;
using test::TTempDir;

// Why loading path is refused; empty when it loads.
std::string RefusalOf(TFiff& fiff, const std::string& path) {
  // Only a TRefusedError becomes text. Any other exception leaves this helper and reaches the
  // test.
  try {
    fiff.LoadFile(path);
  } catch (const TRefusedError& e) {
    return e.what();
  }
  return "";
}

std::vector<uint8_t> BE32(int32_t v) {
  std::vector<uint8_t> out;
  // The cast keeps the bit pattern, so -16 is written as FF FF FF F0 and INT32_MIN as 80 00 00 00.
  TFiffBuilder::PutBE32(out, static_cast<uint32_t>(v));
  return out;
}

// A file identifier tag with the given header words and version halves.
TFiffBuilder Identifier(int32_t kind, int32_t type, int32_t size, int32_t next, uint16_t major,
                        uint16_t minor) {
  // The data starts with the two version halves as 16-bit words, then is padded with 0x5A to the
  // 20 identifier bytes. For example, major 1 and minor 3 give 00 01 00 03 followed by sixteen
  // 0x5A bytes.
  std::vector<uint8_t> data;
  TFiffBuilder::PutBE16(data, major);
  TFiffBuilder::PutBE16(data, minor);
  data.resize(20, 0x5A);
  TFiffBuilder b(false);
  // RawTag writes the header words exactly as given, so a case can set a wrong kind, type, size or
  // next.
  b.RawTag(kind, type, size, next, data);
  return b;
}

// Writes the builder's bytes, stretched with zeros (a sparse tail) to size
// bytes when size is given.
std::string WriteFixture(const TTempDir& dir, const TFiffBuilder& b, int64_t size = -1) {
  const std::string path = dir.File("test.fif");
  b.WriteTo(path);
  // A larger size pads the file with zeros. A smaller size cuts it, which is how a 20-byte
  // identifier becomes a 19-byte file below.
  if (size >= 0) std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
  return path;
}

int OpenDescriptors() {
  int n = 0;
  // Counts the open descriptors through /proc/self/fd. The iterator's own descriptor is open
  // during both counts, so comparing two counts is still valid.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Only major version 1 is accepted, with any minor. The kind must be 100, the type 31, the size 20
// and next 0, or the file is reported as having no identifier.
TEST(FiffIdentifier, AcceptsFiff1OfAnyMinorVersionOnly) {
  const std::string kNoIdentifier = "not a FIFF file: it does not begin with a FIFF file identifier";
  struct {
    const char* Name;
    int32_t Kind, Type, Size, Next;
    uint16_t Major, Minor;
    bool Accepted;
    std::string Reason;
  } cases[] = {
      {"1.1", 100, 31, 20, 0, 1, 1, true, ""},
      {"1.3", 100, 31, 20, 0, 1, 3, true, ""},
      {"1.4", 100, 31, 20, 0, 1, 4, true, ""},
      {"1.0", 100, 31, 20, 0, 1, 0, true, ""},
      {"major 2", 100, 31, 20, 0, 2, 1, false, "not a FIFF file this program reads: its version is 2.1, not 1.x"},
      {"major 0", 100, 31, 20, 0, 0, 1, false, "its version is 0.1"},
      {"kind 101", 101, 31, 20, 0, 1, 1, false, kNoIdentifier},
      {"type 30", 100, 30, 20, 0, 1, 1, false, kNoIdentifier},
      {"size 24", 100, 31, 24, 0, 1, 1, false, kNoIdentifier},
      {"next 1", 100, 31, 20, 1, 1, 1, false, kNoIdentifier},
      {"next -1", 100, 31, 20, -1, 1, 1, false, kNoIdentifier},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    TFiffBuilder b = Identifier(c.Kind, c.Type, c.Size, c.Next, c.Major, c.Minor);
    // A second tag, so an accepted load must show two entries.
    b.Int(200, 5);
    const std::string path = WriteFixture(dir, b);
    TFiff fiff;
    const std::string refusal = RefusalOf(fiff, path);
    EXPECT_EQ(refusal.empty(), c.Accepted) << c.Name;
    // An empty Reason is found at offset 0 of any text, so accepted cases pass this check.
    EXPECT_NE(refusal.find(c.Reason), std::string::npos) << refusal;
    if (c.Accepted) {
      EXPECT_EQ(fiff.FileName(), path) << c.Name;
      EXPECT_EQ(fiff.TagCount(), 2) << c.Name;
    } else {
      EXPECT_EQ(fiff.FileName(), "") << c.Name;
      EXPECT_EQ(fiff.TagCount(), 0) << c.Name;
    }
  }
}

TEST(FiffIdentifier, TwentyBytesAreEnoughAndNineteenAreNot) {
  TTempDir dir;
  TFiffBuilder b(false);
  // Header plus four version bytes make exactly 20 bytes, although the header claims 20 data
  // bytes.
  b.RawTag(100, 31, 20, 0, {0, 1, 0, 1});
  ASSERT_EQ(b.Size(), 20u);
  TFiff fiff;
  ASSERT_NO_THROW(fiff.LoadFile(WriteFixture(dir, b)));
  // The entry is recorded even though its declared data runs past the end of the file.
  ASSERT_EQ(fiff.TagCount(), 1);  // its data run past the end of the file
  EXPECT_EQ(fiff.Tag(0), (TTagEntry{0, 100, 31, 20, 0}));

  TFiff short_one;
  EXPECT_EQ(RefusalOf(short_one, WriteFixture(dir, b, 19)), "not a FIFF file: it is shorter than 20 bytes");
  EXPECT_EQ(short_one.TagCount(), 0);
}

TEST(FiffIdentifier, MissingEmptyAndFolderAreNotFiff) {
  TTempDir dir;
  WriteFixture(dir, TFiffBuilder(false));
  // The link names itself, so opening it fails with ELOOP, and the refusal must carry the system's
  // text for that error.
  std::filesystem::create_symlink("loop.fif", dir.File("loop.fif"));
  const std::pair<std::string, std::string> cases[] = {
      {dir.File("missing.fif"), "no such file"},
      {dir.File("loop.fif"), OsReason(ELOOP)},  // not "no such file": the system's own reason
      {dir.File("test.fif"), "not a FIFF file: it is shorter than 20 bytes"},
      {dir.Path(), "is a folder"},
  };
  for (const auto& [path, reason] : cases) {
    TFiff fiff;
    EXPECT_EQ(RefusalOf(fiff, path), reason) << path;
    EXPECT_EQ(fiff.TagCount(), 0);
  }
}

TEST(FiffLoad, DestroyingTheObjectReleasesTheFile) {
  TTempDir dir;
  const int before = OpenDescriptors();
  {
    TFiff fiff;
    // Version 2.0 is refused after the file was opened, so the count afterwards shows whether the
    // refusal released it.
    ASSERT_NE(RefusalOf(fiff, WriteFixture(dir, Identifier(100, 31, 20, 0, 2, 0))), "");
  }
  EXPECT_EQ(OpenDescriptors(), before) << "after a failed load";
  {
    TFiff fiff;
    ASSERT_NO_THROW(fiff.LoadFile(WriteFixture(dir, TFiffBuilder())));
    // A small file loads in memory mode, and destroying the object must still leave the descriptor
    // count as it was.
    EXPECT_FALSE(fiff.OnDisk());
  }
  EXPECT_EQ(OpenDescriptors(), before) << "after memory mode";
}

// A valid identifier, one tag that covers the rest of a sparse file of the
// given size, and two marked bytes at its very end.
std::string SparseFiff(const TTempDir& dir, int64_t size) {
  TFiffBuilder b;
  // After the 36-byte identifier and this 16-byte header, the tag's data fills the file to size.
  // For example, size 500000000 gives a data size of 499999948. No data bytes are written here;
  // the resize supplies them.
  b.RawTag(222, 0, static_cast<int32_t>(size - 36 - 16), 0, {});
  const std::string path = WriteFixture(dir, b, size);
  const int fd = open(path.c_str(), O_WRONLY);
  const uint8_t mark[2] = {0xAB, 0xCD};
  // Written after the resize so that the mark lands on the last two bytes of the stretched file.
  EXPECT_EQ(pwrite(fd, mark, 2, size - 2), 2);
  close(fd);
  return path;
}

TEST(FiffLoad, MemoryModeUpToFiveHundredMillionBytesDiskModeAbove) {
  // The threshold itself, one byte above it, and INT32_MAX, the largest size that still loads.
  for (const int64_t size : {int64_t{500000000}, int64_t{500000001}, int64_t{2147483647}}) {
    TTempDir dir;
    TFiff fiff;
    ASSERT_NO_THROW(fiff.LoadFile(SparseFiff(dir, size))) << size;
    EXPECT_EQ(fiff.OnDisk(), size > 500000000) << size;
    EXPECT_EQ(fiff.StreamSize(), size);
    ASSERT_EQ(fiff.TagCount(), 2) << size;
    EXPECT_EQ(fiff.Tag(1), (TTagEntry{36, 222, 0, static_cast<int32_t>(size - 52), 0}));
    // The last bytes, then zeros past the end, through the mode's stream.
    fiff.SetPosition(size - 2);
    // The read starts two bytes before the end: AB CD, then two bytes past the end read as zeros,
    // giving 0xABCD0000.
    EXPECT_EQ(static_cast<uint32_t>(fiff.ReadInt()), 0xABCD0000u) << size;
    // Lies wholly past the end, so both bytes are zero.
    EXPECT_EQ(fiff.ReadShort(), 0);
  }
}

TEST(FiffLoad, RefusesFilesBeyond32BitPositions) {
  TTempDir dir;
  // 2147483648 is one byte more than INT32_MAX, so some positions could not fit a signed 32-bit
  // value.
  const std::string path = WriteFixture(dir, TFiffBuilder(), 2147483648LL);
  TFiff fiff;
  // Two loads check two parts of the same refusal: the path prefix and the reason.
  EXPECT_THROW_MSG(fiff.LoadFile(path), TFormatError, "cannot read " + path + ": ");
  EXPECT_THROW_MSG(fiff.LoadFile(path), TFormatError, "32-bit positions");
}

// The walk over what follows the identifier (at byte 36).
struct TWalkCase {
  const char* Name;
  // The bytes written after the builder's identifier.
  std::vector<uint8_t> Tail;
  std::vector<TTagEntry> Expected;  // the entries after the identifier
};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> Header(int32_t kind, int32_t type, int32_t size, int32_t next = 0) {
  // A 16-byte tag header: kind, type, size and next as big-endian words.
  return Concat({BE32(kind), BE32(type), BE32(size), BE32(next)});
}

// A kind above 6000 means the header is read again one byte on. Traced: a stray 0x7F at 36 makes
// the kind 7F 00 00 00, so the tag is taken from 37, and the next tag follows at 37+16+4 = 57. The
// walk stops when 16 plus the size does not move past the header: -16 leads back to the same byte
// and -17 leads behind it. In the last case, 37+16-17 = 36 returns to the first header.
TEST(FiffWalk, RecordsTagsByTheResynchronisationAndSizeRules) {
  const std::vector<uint8_t> four = {1, 2, 3, 4};
  const TWalkCase cases[] = {
      {"plain tags", Concat({Header(200, 3, 4), four, Header(222, 0, 0)}),
       {{36, 200, 3, 4, 0}, {56, 222, 0, 0, 0}}},
      {"kind above 6000 is read one byte on",
       Concat({{0x7F}, Header(200, 3, 4, 9), four, Header(222, 0, 0)}),
       {{37, 200, 3, 4, 9}, {57, 222, 0, 0, 0}}},
      // 00 00 17 71 read one byte on gives 00 17 71 00, which is kept as read.
      {"kind 6001: re-read once, not tested again", Concat({Header(6001, 0, 0), {0}, Header(222, 0, 0)}),
       {{37, 0x00177100, 0, 0, 0}, {53, 222, 0, 0, 0}}},
      {"kind 6000 kept", Concat({Header(6000, 3, 4), four, Header(222, 0, 0)}),
       {{36, 6000, 3, 4, 0}, {56, 222, 0, 0, 0}}},
      {"negative kinds kept", Concat({Header(-1, 3, 4), four, Header(INT32_MIN, 0, 0)}),
       {{36, -1, 3, 4, 0}, {56, INT32_MIN, 0, 0, 0}}},
      {"last tag's data cut short", Concat({Header(200, 3, 100), four}), {{36, 200, 3, 100, 0}}},
      {"huge size", Concat({Header(200, 3, INT32_MAX), four}), {{36, 200, 3, INT32_MAX, 0}}},
      {"a header cut short by the end of the file is no tag", Concat({Header(200, 3, 4), four, {0, 0, 0, 222, 0, 0}}),
       {{36, 200, 3, 4, 0}}},
      {"kind above 6000 and no believable header one byte on: the walk stops",
       Concat({Header(200, 3, 4), four, {0x7F}, Header(200, 0x12345, 4), four}), {{36, 200, 3, 4, 0}}},
      {"size -16 stops the walk", Concat({Header(200, 3, 4), four, Header(222, 0, -16), Header(223, 0, 0)}),
       {{36, 200, 3, 4, 0}}},
      {"size -17 stops the walk", Concat({Header(200, 3, 4), four, Header(222, 0, -17), Header(223, 0, 0)}),
       {{36, 200, 3, 4, 0}}},
      {"most negative size stops the walk", Concat({Header(222, 0, INT32_MIN), Header(223, 0, 0)}), {}},
      {"size -16 after resynchronisation stops the walk",
       Concat({{0x7F}, Header(200, 3, -17), Header(223, 0, 0)}), {}},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    TFiffBuilder b;
    b.Bytes(c.Tail);
    TFiff fiff;
    ASSERT_NO_THROW(fiff.LoadFile(WriteFixture(dir, b))) << c.Name;
    // One more than Expected, because entry 0 is the identifier.
    ASSERT_EQ(fiff.TagCount(), static_cast<int32_t>(c.Expected.size()) + 1) << c.Name;
    EXPECT_EQ(fiff.Tag(0), (TTagEntry{0, 100, 31, 20, 0})) << c.Name;
    for (size_t i = 0; i < c.Expected.size(); ++i) {
      EXPECT_EQ(fiff.Tag(static_cast<int32_t>(i) + 1), c.Expected[i]) << c.Name << ", entry " << i + 1;
    }
  }
}

// A tag one byte out of step is read one byte further on, and said.
TEST(FiffWalk, AResynchronisationIsSaid) {
  TTempDir dir;
  TFiffBuilder b;
  b.Bytes(Concat({{0x7F}, Header(200, 3, 4), {1, 2, 3, 4}}));
  const std::string path = WriteFixture(dir, b);
  TFiff fiff;
  ASSERT_NO_THROW(fiff.LoadFile(path));
  // The tag is found at 37, one past the stray byte.
  EXPECT_EQ(fiff.Tag(1), (TTagEntry{37, 200, 3, 4, 0}));
  // 2130706432 is 7F 00 00 00: the stray byte followed by the first three bytes of the real
  // header.
  EXPECT_EQ(fiff.Warnings().Texts(), std::vector<std::string>{path + ": the tag header at byte 36 has the kind 2130706432, "
                                                             "which no tag has: the tags are read on one byte further, "
                                                             "from byte 37"});
}

// Where the walk stops early it says so, naming the file and the byte.
TEST(FiffWalk, StopsAtZerosAndAtSizesThatDoNotMoveOnWithAWarning) {
  // Each case keeps exactly the identifier and the first tag, and gives at most one warning. A
  // clean end of file gives none. The cut-short case has 6 of the 16 header bytes left at 56.
  const std::pair<std::vector<uint8_t>, std::string> cases[] = {
      {Concat({Header(200, 3, 4), {1, 2, 3, 4}, Header(222, 0, -16)}),
       "tags after byte 56 are not read: the tag there has the size -16, which does not lead on to a next tag"},
      {Concat({Header(200, 3, 4), {1, 2, 3, 4}, Header(0, 0, 0), Header(222, 0, 0)}),
       "tags after byte 56 are not read: the header there holds only zeros"},
      {Concat({Header(200, 3, 4), {1, 2, 3, 4}}), ""},
      {Concat({Header(200, 3, 4), {1, 2, 3, 4}, {0, 0, 0, 222, 0, 0}}),
       "tags after byte 56 are not read: the tag header there is cut short by the end of the file (6 of its 16 bytes)"},
      {Concat({Header(200, 3, 4), {1, 2, 3, 4}, {0x7F}, Header(200, 0x12345, 4), {1, 2, 3, 4}}),
       "tags after byte 56 are not read: the tag header there has the kind 2130706432, which no tag has, and one "
       "byte further on there is no tag either"},
  };
  for (const auto& [tail, warning] : cases) {
    TTempDir dir;
    TFiffBuilder b;
    b.Bytes(tail);
    TFiff fiff;
    const std::string path = WriteFixture(dir, b);
    ASSERT_NO_THROW(fiff.LoadFile(path));
    EXPECT_EQ(fiff.TagCount(), 2) << warning;
    if (warning.empty()) {
      EXPECT_TRUE(fiff.Warnings().Empty());
    } else {
      EXPECT_EQ(fiff.Warnings().Texts(), std::vector<std::string>{path + ": " + warning});
    }
  }
}

// The table stays within its bound: a file of more tags than any recording
// has is refused rather than grown without end.
TEST(FiffWalk, RefusesMoreTagsThanAnyRecordingHas) {
  TTempDir dir;
  std::vector<uint8_t> tags;
  // kMaxTags headers of size 0, each 16 bytes long. Together with the identifier that makes
  // kMaxTags+1 entries, one over the bound.
  for (size_t i = 0; i < TTagSource::kMaxTags; ++i) {
    const std::vector<uint8_t> h = Header(108, 0, 0);
    tags.insert(tags.end(), h.begin(), h.end());
  }
  TFiffBuilder b;
  b.Bytes(tags);  // with the identifier: one more than the table holds
  const std::string path = WriteFixture(dir, b);
  TFiff fiff;
  EXPECT_THROW_MSG(fiff.LoadFile(path), TFormatError,
                   "cannot read " + path + ": it holds more than " + std::to_string(TTagSource::kMaxTags) + " tags");
}

TEST(FiffWalk, RecordsMoreThanTenThousandTags) {
  TTempDir dir;
  TFiffBuilder b;
  // Each Int tag is 20 bytes long (16 header bytes and 4 data bytes). Tag i+1 has the kind 3000 +
  // i % 100 and holds i.
  for (int i = 0; i < 12345; ++i) b.Int(3000 + i % 100, i);
  TFiff fiff;
  ASSERT_NO_THROW(fiff.LoadFile(WriteFixture(dir, b)));
  ASSERT_EQ(fiff.TagCount(), 12346);
  // Starts at 36 + 12344*20 and has the kind 3000 + 12344 % 100 = 3044.
  EXPECT_EQ(fiff.Tag(12345), (TTagEntry{36 + 12344 * 20, 3044, 3, 4, 0}));
  fiff.SeekData(12345);
  EXPECT_EQ(fiff.ReadInt(), 12344);
}

TEST(FiffRead, BigEndianValuesAtTagPositions) {
  TTempDir dir;
  TFiffBuilder b;
  // Reads as 0x1234, then FF FE (-2), then 3F C0 00 00 (the float 1.5), then FF FF FF F6 (-10).
  std::vector<uint8_t> data = {0x12, 0x34, 0xFF, 0xFE, 0x3F, 0xC0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xF6};
  b.Tag(222, 0, data);
  TFiff fiff;
  ASSERT_NO_THROW(fiff.LoadFile(WriteFixture(dir, b)));
  // An offset of 16 from the tag's header lands on the same byte as SeekData, 36 + 16 = 52.
  fiff.SeekTag(1, 16);
  const int64_t by_tag = fiff.Position();
  fiff.SeekData(1);
  EXPECT_EQ(fiff.Position(), by_tag);
  EXPECT_EQ(by_tag, 36 + 16);
  EXPECT_EQ(fiff.ReadShort(), 0x1234);
  EXPECT_EQ(fiff.ReadShort(), -2);
  EXPECT_EQ(fiff.ReadFloat(), 1.5);
  EXPECT_EQ(fiff.ReadInt(), -10);
  EXPECT_EQ(fiff.ReadInt(), 0) << "past the end";
  fiff.SeekTag(1, 4);
  // Offset 4 is the header's type word, and the tag was built with type 0.
  EXPECT_EQ(fiff.ReadInt(), 0);  // the type word
  // An index outside the table reaches an entry of zeros.
  fiff.SeekData(fiff.TagCount() + 5);
  // The zero entry has position 0, so its data position is 0 + 16.
  EXPECT_EQ(fiff.Position(), 16);
}

}  // namespace
}  // namespace quorvel

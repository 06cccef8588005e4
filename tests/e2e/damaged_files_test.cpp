// Damaged and hostile inputs through the real program: for each, what it must
// say, how it must end and what it must leave; and for every one, that it ends
// in time, needs no more memory than its input plus 64 MiB, and writes no
// more than four times its input plus 1 MiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "support/fiff_builder.h"
#include "support/gzip_file.h"
#include "support/mat_reader.h"
#include "support/temp_dir.h"
#include "support/window_fixtures.h"

namespace quorvel {
namespace {

using test::ReadMatFile;
using test::TFiffBuilder;
using test::TMatVar;
using test::TTempDir;
using test::VarsNamed;
namespace fs = std::filesystem;

// Runs the quorvel program as a child process on damaged fixtures and checks what it says, how it
// ends, which files it leaves and how much memory and output it uses. Each TCase in Cases() builds
// its input files in a fresh work folder through helpers that write FIFF, MAT, mesh and gzip
// bytes, often padded into large sparse files. RunQuorvelIn forks, redirects output into files
// beside that folder, applies an optional file-size limit, may act on the running child through a
// Meanwhile callback, and collects exit status and peak memory. The DamagedFiles suite runs every
// case once. The CompressedFiles suite reruns the FIFF-reading cases with gzip-compressed inputs
// and expects the same results under the new names.
constexpr int64_t kMiB = 1 << 20;

// The memory a program may use for a bound: the bound itself, and in a
// sanitizer build a quarter more for the sanitizer's shadow memory and the
// guard zones around each allocation (its quarantine of freed memory is
// turned off for the programs the table runs; see RunQuorvelIn).
int64_t MemoryAllowed(int64_t bound) {
#ifdef QUORVEL_SANITIZED
  // Example: a bound of 100 MiB allows 125 MiB in a sanitizer build.
  return bound + bound / 4;
#else
  return bound;
#endif
}

struct TRunResult {
  // Example: a child killed by SIGKILL after the timeout reports 137.
  int Status = -1;  // the exit status, or 128 + the signal that ended it
  std::string Out, Err;
  // Peak resident memory of the child in bytes, taken from wait4's rusage.
  int64_t PeakBytes = 0;
  // Set when the 60-second deadline passed and the child was killed.
  bool TimedOut = false;
};

// Returns the whole file as bytes, or an empty string when the file cannot be opened.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a case does to the program while it runs (the program's process id
// and its folder given), returning once it has done it.
using TMeanwhile = std::function<void(pid_t, const std::string&)>;

// Runs quorvel with args in folder, with at most fileLimit bytes per file
// written (0: no limit), and kills it after 60 seconds.
TRunResult RunQuorvelIn(const std::string& folder, const std::vector<std::string>& args, rlim_t fileLimit,
                        const TMeanwhile& meanwhile) {
  // stdout and stderr are kept in the parent of folder, so Tree(folder) never lists them and they
  // never count as outputs.
  const std::string out = folder + "/../stdout", err = folder + "/../stderr";
  // A sanitizer's quarantine holds freed memory back for a while, which the
  // peak would count as the program's own.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Any ASAN_OPTIONS already set are kept, joined to the quarantine settings by ':'. The variable
  // is set only in the child, so this process keeps its own settings.
  const std::string asan_options = (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string()) +
                                   "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  const pid_t child = fork();
  if (child == 0) {
    // The case arguments are relative paths, so a failed chdir ends the child with 127 instead of
    // running in the wrong place.
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The program's stdout and stderr now go to the two files, which the parent reads back after
    // the child has ended.
    dup2(o, 1);
    dup2(e, 2);
    if (fileLimit > 0) {
      // Without SIG_IGN, a write past RLIMIT_FSIZE would kill the child with SIGXFSZ. Ignoring it
      // makes the write fail with EFBIG, which the program reports as "File too large", as the
      // disk-full cases expect.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit lim{fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    // argv[0] is the binary path itself, followed by the case arguments and the terminating null
    // pointer that execv requires.
    std::vector<char*> argv{const_cast<char*>(QUORVEL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QUORVEL_BINARY, argv.data());
    // Reached only when execv fails. _exit skips the atexit handlers and destructors the child
    // inherited from the test process.
    _exit(127);
  }
  // The callback runs before the deadline is set, so the time it spends waiting is not counted
  // against the child's 60 seconds.
  if (meanwhile) meanwhile(child, folder);
  TRunResult r;
  int status = 0;
  rusage usage{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // With WNOHANG, wait4 returns 0 while the child still runs. Polling every 2 ms lets the loop
  // enforce the deadline.
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // The blocking wait4 after SIGKILL reaps the child, so usage is filled and no zombie is left
      // behind.
      wait4(child, &status, 0, &usage);
      r.TimedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Exit codes pass through unchanged, a signal death becomes 128 plus the signal number, and
  // anything else is -1.
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  // On Linux ru_maxrss is in kilobytes, hence the factor of 1024.
  r.PeakBytes = int64_t{usage.ru_maxrss} * 1024;
  r.Out = ReadAll(out);
  r.Err = ReadAll(err);
  return r;
}

// The files below folder (regular files, pipes and symbolic links, which are
// never followed), relative to it, sorted; and the bytes of the regular ones.
std::string Tree(const std::string& folder, int64_t* bytes = nullptr) {
  std::vector<std::string> names;
  int64_t total = 0;
  // Directory symlinks are not descended into by default. symlink_status below keeps symlinks to
  // files from being resolved, so a link loop is listed instead of throwing.
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const fs::file_status own = e.symlink_status();
    // Folders themselves are never listed, so a case that leaves only an empty folder expects "".
    if (fs::is_regular_file(own) || fs::is_fifo(own) || fs::is_symlink(own)) {
      names.push_back(e.path().lexically_relative(folder).string());
    }
    // file_size is the logical size, so a sparse 2 GiB file counts as 2 GiB of input. The memory
    // and output bounds are then measured against that size.
    if (fs::is_regular_file(own)) total += static_cast<int64_t>(e.file_size());
  }
  std::sort(names.begin(), names.end());
  if (bytes != nullptr) *bytes = total;
  std::string text;
  // Names are joined by single spaces in sorted order, e.g. "d/_mesh.mat d/ab", which is the form
  // of TCase::Leaves.
  for (const auto& n : names) text += (text.empty() ? "" : " ") + n;
  return text;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Parent folders are created first, so a fixture path such as "d/ab" works without a separate
  // mkdir.
  fs::create_directories(fs::path(path).parent_path());
  // The temporary stream is destroyed at the end of this statement, which flushes and closes it
  // before any later resize or append touches the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

void Text(const std::string& path, const std::string& text) {
  Write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A MAT-file header and then the given bytes.
void MatFile(const std::string& path, const std::vector<uint8_t>& elements) {
  // The text field is padded with spaces to 124 bytes, then the version bytes and "IM" end the
  // 128-byte header, so the first element starts at byte 128, as the mat cases' messages expect.
  std::string header = "MATLAB 5.0 MAT-file, Platform: PCWIN";
  header.resize(124, ' ');
  std::vector<uint8_t> bytes(header.begin(), header.end());
  for (const char b : {'\0', '\1', 'I', 'M'}) bytes.push_back(static_cast<uint8_t>(b));
  bytes.insert(bytes.end(), elements.begin(), elements.end());
  Write(path, bytes);
}

std::vector<uint8_t> Le32(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> out;
  for (const int32_t w : words) {
    // Low byte first: MAT elements here are little-endian, unlike the big-endian FIFF words
    // written through TFiffBuilder.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
  }
  return out;
}

// A matrix-form average of channels x samples singles and its trailer, which
// may claim other counts than the values.
std::vector<uint8_t> MatrixEpoch(int32_t channels, int32_t samples, int32_t trailerChannels) {
  std::vector<uint8_t> d;
  // Values are 0, 1, 2, … as big-endian floats, channels × samples of them. With channels 0 the
  // matrix holds no values at all.
  for (int32_t k = 0; k < channels * samples; ++k) TFiffBuilder::PutBEFloat(d, static_cast<float>(k));
  // Trailer words in order: samples, the claimed channel count, then 2. For "lie", MatrixEpoch(2,
  // 4, 3) holds 8 values but claims 3 channels.
  for (int32_t v : {samples, trailerChannels, 2}) TFiffBuilder::PutBE32(d, static_cast<uint32_t>(v));
  return d;
}

// A file of at least 300,000,000 bytes, read from disk: a recording, a sparse
// no-operation tag, and last the given tag header with the data bytes the
// file still holds of it.
void LargeFileEndingWith(const std::string& path, int32_t kind, int32_t size, size_t held) {
  constexpr int64_t kLarge = 300000100;
  TFiffBuilder b;
  b.NChan(1).SFreq(10.0f).ShortBuffer({1, 2});
  // Worked example: kind 300, size 1000, held 10 gives last = 300000100 − 16 − 10 = 300000074, the
  // byte at which the message says the buffer starts. It then ends 1000 − 10 = 990 bytes early,
  // which is 495 two-byte samples.
  const int64_t last = kLarge - 16 - static_cast<int64_t>(held);
  // The pad's declared data ends exactly at last: b.Size() is taken before its 16-byte header is
  // appended.
  b.RawTag(108, 0, static_cast<int32_t>(last - static_cast<int64_t>(b.Size()) - 16), 0, {});
  b.WriteTo(path);
  // Extending the file to last leaves the pad's data as zero-filled holes, so the large file costs
  // little disk.
  fs::resize_file(path, static_cast<uintmax_t>(last));
  std::vector<uint8_t> tail;
  for (int32_t v : {kind, 2, size, 0}) TFiffBuilder::PutBE32(tail, static_cast<uint32_t>(v));
  // The held data bytes are all 7, and the tail makes the file exactly kLarge bytes long.
  tail.resize(tail.size() + held, 7);
  std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(tail.data()),
                                                              static_cast<std::streamsize>(tail.size()));
}

// Writes a FIFF file: the file identifier, then head, then unit repeated
// times, written a unit at a time (see AppendShortBuffer on why).
void RepeatedUnits(const std::string& path, const TFiffBuilder& head, const std::vector<uint8_t>& unit, int64_t times) {
  // WriteTo creates the file with the identifier and head. The stream below then appends, so units
  // land right after head.
  head.WriteTo(path);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  for (int64_t k = 0; k < times; ++k) {
    out.write(reinterpret_cast<const char*>(unit.data()), static_cast<std::streamsize>(unit.size()));
  }
}

// A tag header of kind, type and size, with no data.
std::vector<uint8_t> Header(int32_t kind, int32_t type, int32_t size) {
  std::vector<uint8_t> header;
  // The fourth word, 0, fills the header's last field.
  for (const int32_t v : {kind, type, size, 0}) TFiffBuilder::PutBE32(header, static_cast<uint32_t>(v));
  return header;
}

// A unit whose header names no known kind (0x7F0000..), while one byte further
// on stands a plausible header of kind 1000 and no data: read one byte
// further on, the walk meets the next such unit.
std::vector<uint8_t> OutOfStepUnit() {
  // The unit is 17 bytes. Its first four bytes, 0x7F followed by the first three bytes of the kind
  // 1000 word, form the unknown kind. The shifted header ends at the next unit's start, so each
  // misread repeats. Example: with units from byte 36, the last of 1,048,566 units starts at 36 +
  // 17 × 1,048,565 = 17,825,641.
  std::vector<uint8_t> unit{0x7F};
  const std::vector<uint8_t> header = Header(1000, 3, 0);
  unit.insert(unit.end(), header.begin(), header.end());
  return unit;
}

// A recording of two channels at 100 Hz with whole data buffers.
TFiffBuilder Recording() {
  TFiffBuilder b;
  // Two channels named A and B and two buffers holding the values 1 to 8. The whole file is 348
  // bytes, the byte at which several cases place their damage.
  b.NChan(2).SFreq(100.0f).ChannelInfo(1, 1, 1, 1, 3012, "A").ChannelInfo(2, 1, 1, 1, 3012, "B");
  b.ShortBuffer({1, 2, 3, 4}).ShortBuffer({5, 6, 7, 8});
  return b;
}

// Writes b to path, padded to total bytes by a last no-operation tag whose
// data the file never writes (a hole on disk).
void WritePadded(TFiffBuilder b, const std::string& path, int64_t total) {
  // As in LargeFileEndingWith, the size is computed before the pad header is added, so header plus
  // declared data end at total. resize_file then supplies the data as holes.
  b.RawTag(108, 0, static_cast<int32_t>(total - static_cast<int64_t>(b.Size()) - 16), 0, {});
  b.WriteTo(path);
  fs::resize_file(path, static_cast<uintmax_t>(total));
}

// Appends a data buffer of `samples` 16-bit samples to out, written a piece
// at a time: a fixture of many megabytes held whole would stay in the memory
// of this process (a sanitizer keeps freed memory a while), where the
// programs started after it would count it in their peak (a forked child's
// peak includes what it shared before exec).
void AppendShortBuffer(std::ofstream& out, int64_t samples) {
  std::vector<uint8_t> header;
  // Kind 300, type 2, size 2 × samples. Every sample is 0x0101, because each data byte is 1.
  for (int32_t v : {300, 2, static_cast<int32_t>(2 * samples), 0}) TFiffBuilder::PutBE32(header, static_cast<uint32_t>(v));
  out.write(reinterpret_cast<const char*>(header.data()), 16);
  const std::vector<char> piece(65536, 1);
  // Writes 64 KiB pieces and a shorter last one. Example: 524288 samples are 1 MiB, exactly 16
  // pieces.
  for (int64_t left = 2 * samples; left > 0; left -= static_cast<int64_t>(piece.size())) {
    out.write(piece.data(), static_cast<std::streamsize>(std::min<int64_t>(left, static_cast<int64_t>(piece.size()))));
  }
}

// One channel in ten data buffers of samples 0 to 19, two each; the third
// buffer's kind word (at byte 116) damaged from 300 to 16,777,516, a bit
// flipped. Padded to padTo bytes when given.
void TenBuffersOneDamaged(const std::string& path, int64_t padTo = 0) {
  TFiffBuilder b;
  b.NChan(1).SFreq(10.0f);
  // k = 0, 2, …, 18 gives ten buffers {0,1}, {2,3}, … {18,19}, each 20 bytes long.
  for (int16_t k = 0; k < 20; k += 2) b.ShortBuffer({k, static_cast<int16_t>(k + 1)});
  if (padTo > 0) {
    WritePadded(b, path, padTo);
  } else {
    b.WriteTo(path);
  }
  // Buffers start at byte 76 (36 identifier + 20 + 20), so the third starts at 116. Setting the
  // top byte of its big-endian kind 0x0000012C to 1 gives 0x0100012C = 16,777,516.
  std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).seekp(116).put(1);
}

// The first held data bytes of the one tag in whole, a builder without an
// identifier.
std::vector<uint8_t> RecordHead(const TFiffBuilder& whole, size_t held) {
  // Skips the 16-byte tag header of the builder's single tag. held must not exceed that tag's data
  // size.
  return {whole.Data().begin() + 16, whole.Data().begin() + 16 + static_cast<std::ptrdiff_t>(held)};
}

std::vector<uint8_t> TransformationData(int32_t from, int32_t to, float first) {
  // The from and to words, then 24 floats first, first + 0.5, … first + 11.5: 8 + 96 = 104 bytes,
  // the record size the transformation message names.
  std::vector<uint8_t> d;
  for (int32_t v : {from, to}) TFiffBuilder::PutBE32(d, static_cast<uint32_t>(v));
  for (int j = 0; j < 24; ++j) TFiffBuilder::PutBEFloat(d, first + 0.5f * static_cast<float>(j));
  return d;
}

// The variable of that name in a MAT-file, read by libmatio; fails the test
// when the file does not hold exactly one.
TMatVar OnlyVar(const std::string& path, const std::string& name) {
  // VarsNamed may return several variables. The EXPECT records a failure for any count but one,
  // without stopping the test.
  const std::vector<TMatVar> found = VarsNamed(ReadMatFile(path), name);
  EXPECT_EQ(found.size(), 1U) << name << " in " << path;
  // An empty TMatVar on no match makes the caller's comparison fail instead of reading past an
  // empty vector.
  return found.empty() ? TMatVar{} : found.front();
}

// Waits until the program has put path in place; false when it ended first
// or 30 seconds passed.
bool AwaitFile(pid_t child, const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(path)) {
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, so RunQuorvelIn's wait4 still gets its status and
    // rusage. si_pid stays 0 while the child runs.
    waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
    if (info.si_pid != 0 || std::chrono::steady_clock::now() > deadline) return false;
    // The poll is much finer than RunQuorvelIn's 2 ms, so a stop can land soon after the file
    // appears.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void Fiffgen(const std::string& path, const std::string& bytes) {
  // The path is single-quoted for the shell, and FIFFGEN_BINARY's own output is discarded.
  // ASSERT_EQ in this void helper ends only the helper, and the test carries on with the failure
  // recorded.
  const std::string command = std::string(FIFFGEN_BINARY) + " --bytes " + bytes + " '" + path + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct TCase {
  const char* Name;
  // Builds the case's inputs in the folder it is given. CompressedFiles calls it twice, once for
  // each of its two folders.
  std::function<void(const std::string& folder)> Make;
  // The program's arguments after its own name, with paths relative to the work folder.
  std::vector<std::string> Args;
  int Status;                     // the exit status, or 128 + the signal that ended it
  std::vector<std::string> Says;  // parts of stdout + stderr
  // Compared with Tree(folder): sorted relative names joined by spaces, with inputs and outputs
  // together.
  std::string Leaves;             // the files afterwards
  // When nonzero, the child's RLIMIT_FSIZE in bytes, so writes past it fail with EFBIG.
  rlim_t FileLimit = 0;
  int64_t MemoryCap = 0;          // a tighter bound than input + 64 MiB, when given
  TMeanwhile Meanwhile{};          // done to the program while it runs
  std::vector<std::string> Never{};  // what stdout + stderr must not hold
  std::function<void(const std::string& folder)> Holds{};  // what the outputs hold, read back by libmatio
};

// gtest finds this overload by argument-dependent lookup and prints only the case's name for a
// failing parameter, instead of the raw bytes of the struct.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

const std::vector<TCase>& Cases() {
  // A function-local static, so the table is built once and shared by both suites,
  // CompressibleCases included.
  static const std::vector<TCase> cases = {
      // --- what already worked and must keep working ---
      {"missing file", [](const std::string&) {}, {"convert", "none.fif"}, 1,
       {"none.fif: not converted (no such file)"}, ""},
      {"empty file", [](const std::string& f) { Text(f + "/e.fif", ""); }, {"convert", "e.fif"}, 1,
       {"e.fif: not converted (not a FIFF file: it is shorter than 20 bytes)"}, "e.fif"},
      {"folder", [](const std::string& f) { fs::create_directory(f + "/d.fif"); }, {"convert", "d.fif"}, 1,
       {"d.fif: not converted (is a folder)"}, ""},
      {"not FIFF", [](const std::string& f) { test::WriteNotFiff(f + "/t.fif"); }, {"summary", "t.fif"}, 1,
       {"t.fif: no summary (not a FIFF file: it does not begin with a FIFF file identifier)"}, "t.fif"},
      {"version 2", [](const std::string& f) { TFiffBuilder(true, 1).WriteTo(f + "/v.fif");
         // Overwrites byte 17, inside the identifier's version word, with 2, so the file claims
         // version 2.1.
         std::fstream(f + "/v.fif", std::ios::in | std::ios::out | std::ios::binary).seekp(17).put(2); },
       {"convert", "v.fif"}, 1, {"its version is 2.1, not 1.x"}, "v.fif"},
      {"channel count 0", [](const std::string& f) { test::WriteUnconvertibleRecording(f + "/z.fif"); },
       {"convert", "z.fif"}, 1, {"z.fif: data buffer at byte 76 follows a channel count of 0"}, "z.fif"},
      {"negative channel count", [](const std::string& f) { TFiffBuilder().NChan(-3).ShortBuffer({1}).WriteTo(f + "/n.fif"); },
       {"convert", "n.fif"}, 1, {"follows a channel count of -3"}, "n.fif"},
      {"huge channel count", [](const std::string& f) { TFiffBuilder().NChan(1000000).ShortBuffer({1}).WriteTo(f + "/h.fif"); },
       {"convert", "h.fif"}, 1,
       {"cannot convert h.fif: its MAT-files would take 8,000,264 bytes, more than four times its 74 bytes and 1 MiB; "
        "most of them would be CalXRnge of 1 x 1000001 values"},
       "h.fif"},
      {"sample type 7", [](const std::string& f) { TFiffBuilder().NChan(1).Tag(300, 7, {0, 0, 0, 1}).WriteTo(f + "/s.fif"); },
       {"convert", "s.fif"}, 1, {"holds samples of data type 7"}, "s.fif"},
      {"mixed sample types", [](const std::string& f) { TFiffBuilder().NChan(1).ShortBuffer({1, 2}).IntBuffer({3}).WriteTo(f + "/m.fif"); },
       {"convert", "m.fif"}, 1, {"while earlier buffers hold type 2"}, "m.fif"},
      {"disk full", [](const std::string& f) { TFiffBuilder().NChan(1).ShortBuffer(std::vector<int16_t>(20000, 3)).WriteTo(f + "/big.fif"); },
       {"convert", "big.fif"}, 1, {"cannot write big.mat: File too large"}, "big.fif", 20000},
      {"bad mesh count", [](const std::string& f) { Text(f + "/b.mesh", "9\n0 0\n1\n1 2 3\n"); },
       {"mesh", "b.mesh"}, 1, {"cannot read mesh file b.mesh: line 1: the node count asks for lines 2 to 10"}, "b.mesh"},
      {"wrong dipole size", [](const std::string& f) { Write(f + "/w.bdip", std::vector<uint8_t>(200)); },
       {"dipoles", "w.bdip"}, 1, {"w.bdip: not listed (not a dipole file: its size of 200 bytes is not a multiple of 196)"},
       "w.bdip"},

      // --- faults found: each must be gone ---
      {"channel information within 96 bytes of the end of a 2 GiB file",
       [](const std::string& f) {
         // The no-operation tag at byte 36 declares 2,147,483,548 data bytes, ending at byte 36 +
         // 16 + 2,147,483,548 = 2,147,483,600.
         TFiffBuilder b;
         b.RawTag(108, 0, 2147483548, 0, {});
         b.WriteTo(f + "/edge.fif");
         fs::resize_file(f + "/edge.fif", 2147483600);
         std::vector<uint8_t> tail;
         // Header words for kind 203, type 30, size 31, next 0, followed by one data word of 1: 20
         // bytes written at byte 2,147,483,600.
         for (int32_t v : {203, 30, 31, 0, 1}) TFiffBuilder::PutBE32(tail, static_cast<uint32_t>(v));
         std::ofstream(f + "/edge.fif", std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(tail.data()), 20);
         // Growing the file to 2,147,483,647 leaves 2,147,483,647 − 2,147,483,600 − 16 = 31 data
         // bytes for the record, the "31 of the 96 bytes" the warning names.
         fs::resize_file(f + "/edge.fif", 2147483647);
       },
       {"convert", "edge.fif"}, 1,
       {"warning: edge.fif: the channel information at byte 2147483600 holds 31 of the 96 bytes of its record",
        "<<<<<< converted fiff >>>>>>\nedge.fif"},
       "edge.fif edge_01.mat"},
      {"text of two billion declared bytes",
       [](const std::string& f) { TFiffBuilder().RawTag(206, 10, 2147483647, 0, {'h', 'e', 'l', 'l', 'o'}).WriteTo(f + "/t.fif"); },
       {"summary", "t.fif"}, 1,
       {"t.fif (0.1kB) is loaded.", "warning: t.fif: the last tag (kind 206 at byte 36) ends 2,147,483,642 bytes early"},
       "t.fif"},
      {"data buffer declared far past the end",
       [](const std::string& f) { TFiffBuilder().NChan(1).RawTag(300, 2, 0x7FFFFF00, 0, {0, 5}).WriteTo(f + "/x.fif"); },
       {"convert", "x.fif"}, 1,
       {"warning: x.fif: the last data buffer (at byte 56) ends 2,147,483,390 bytes early: 1,073,741,695 samples of 1 channels are missing"},
       "x.fif x.mat"},
      {"recording cut short by a crashed copy",
       [](const std::string& f) {
         TFiffBuilder b = Recording();
         b.ShortBuffer({9, 10, 11, 12, 13, 14});
         b.WriteTo(f + "/cut.fif");
         // The file loses the last 5 bytes of the third buffer's data, which the warning reports
         // as 2 samples of 2 channels missing.
         fs::resize_file(f + "/cut.fif", static_cast<uintmax_t>(b.Size() - 5));
       },
       {"convert", "cut.fif"}, 1, {"warning: cut.fif: the last data buffer", "ends 5 bytes early: 2 samples of 2 channels are missing"},
       "cut.fif cut.mat"},
      {"summary of a buffer declared far past the end",
       [](const std::string& f) { TFiffBuilder().RawTag(300, 2, 2147483647, 0, {1, 2, 3, 4, 5, 6, 7, 8}).WriteTo(f + "/s.fif"); },
       {"summary", "s.fif"}, 1, {"Total 4.0 sec", "warning: s.fif: the last data buffer (at byte 36) ends"}, "s.fif"},
      {"bad channels declared far past the end",
       [](const std::string& f) { TFiffBuilder().RawTag(220, 3, 536870912, 0, {0, 0, 0, 4}).WriteTo(f + "/b.fif"); },
       {"convert", "b.fif"}, 1, {"warning: b.fif: the last tag (kind 220 at byte 36) ends"}, "b.fif b.mat"},
      {"projection declared far past the end",
       [](const std::string& f) { TFiffBuilder().RawTag(3415, 4, 536870912, 0, {0, 0, 0, 0}).WriteTo(f + "/p.fif"); },
       {"convert", "p.fif"}, 1, {"warning: p.fif: the last tag (kind 3415 at byte 36) ends"}, "p.fif p.mat"},
      {"named pipe", [](const std::string& f) { mkfifo((f + "/pipe.fif").c_str(), 0600); },
       {"summary", "pipe.fif"}, 1, {"cannot open pipe.fif: not a regular file"}, "pipe.fif"},
      {"600 MB of zeros after the identifier",
       [](const std::string& f) {
         TFiffBuilder().WriteTo(f + "/zeros.fif");
         // The memory cap for this case is 64 MiB outright rather than 600 MB + 64 MiB, so a run
         // that loaded the whole file into memory would exceed it.
         fs::resize_file(f + "/zeros.fif", 600000000);
       },
       {"summary", "zeros.fif"}, 1, {"warning: zeros.fif: tags after byte 36 are not read: the header there holds only zeros"},
       "zeros.fif", 0, 64 * kMiB},
      {"size that goes back", [](const std::string& f) { Recording().RawTag(222, 0, -40, 0, {}).ShortBuffer({1, 2}).WriteTo(f + "/back.fif"); },
       {"convert", "back.fif"}, 1,
       {"warning: back.fif: tags after byte 348 are not read: the tag there has the size -40"}, "back.fif back.mat"},

      // --- averages, BEM models and MRI slices ---
      {"an averaged matrix whose trailer lies",
       [](const std::string& f) {
         TFiffBuilder b;
         // The trailer claims 3 channels over 2 × 4 values, disagreeing with the values actually
         // held.
         b.NChan(3).SFreq(1000.0f).Int(104, 104).Tag(302, 0x40000004, MatrixEpoch(2, 4, 3)).Int(105, 104);
         b.WriteTo(f + "/lie.fif");
       },
       {"convert", "lie.fif"}, 1, {"cannot convert lie.fif: the averaged matrix at byte"}, "lie.fif"},
      {"an averaged matrix cut short by the end of the file",
       [](const std::string& f) {
         TFiffBuilder b;
         b.NChan(2).SFreq(1000.0f).Int(104, 104).Tag(302, 0x40000004, MatrixEpoch(2, 100, 2));
         b.WriteTo(f + "/short.fif");
         // Cutting 500 bytes removes the 12-byte trailer and part of the 800 bytes of values.
         fs::resize_file(f + "/short.fif", b.Size() - 500);
       },
       {"convert", "short.fif"}, 1, {"cannot convert short.fif: the averaged matrix at byte"}, "short.fif"},
      {"averages of a billion channels that the file does not hold",
       [](const std::string& f) {
         TFiffBuilder b;
         // The channel count of 1e9 is far beyond the 100 values held, so completing the averages
         // would need a huge output, which the program must refuse.
         b.NChan(1000000000).SFreq(1000.0f).Int(207, 1).Floats(302, std::vector<float>(100, 1.0f));
         b.WriteTo(f + "/wide.fif");
       },
       {"convert", "wide.fif"}, 1, {"cannot convert wide.fif: its averaged channels would be completed with"},
       "wide.fif"},
      {"MRI slices far larger than the file",
       [](const std::string& f) {
         TFiffBuilder b;
         // Two Int tags of 40,000 each and a slice tag of only 4 bytes, followed by a 104-byte tag
         // 222 whose first two words are 6 and 5 and whose remaining bytes are zero.
         b.Int(2010, 40000).Int(2012, 40000).Tag(2006, 1, {1, 2, 3, 4});
         std::vector<uint8_t> t;
         for (int32_t v : {6, 5}) TFiffBuilder::PutBE32(t, static_cast<uint32_t>(v));
         t.resize(104, 0);
         b.Tag(222, 35, t);
         b.WriteTo(f + "/mri.fif");
       },
       {"convert", "mri.fif"}, 1,
       {"warning: mri.fif: the MRI data tags (the first at byte 76) hold 4 bytes each",
        "quorvel: mri.fif: not converted (nothing to convert: no MRI volume can be made of its 1 MRI slice)"},
       "mri.fif"},
      {"MRI images far larger than the file",
       [](const std::string& f) { TFiffBuilder().Int(2010, 20000).Int(2012, 20000).Tag(2006, 1, {1, 2, 3, 4}).WriteTo(f + "/img.fif"); },
       {"images", "img.fif"}, 1,
       {"0 images wre saved!", "warning: img.fif: 1 MRI slice (the first at byte 76) holds fewer bytes than its "
                               "pixels: 399,999,996 pixels are missing, and no image is made of it"},
       "img.fif"},
      {"an MRI slice cut short by the end of the file",
       [](const std::string& f) {
         // The slice declares 8 data bytes but the file holds only 3, since the tag is the file's
         // last.
         TFiffBuilder().Int(2010, 4).Int(2012, 2).RawTag(2006, 1, 8, 0, {1, 2, 3}).WriteTo(f + "/cut.fif");
       },
       {"images", "cut.fif"}, 1, {"0 images wre saved!", "warning: cut.fif: 1 MRI slice (the first at byte 76) runs past"},
       "cut.fif"},

      {"MRI slices of 0 bytes",
       [](const std::string& f) {
         TFiffBuilder b;
         b.Int(2010, 2).Int(2012, 2);
         // Three slices of 0 bytes each. The text tag after them checks that the walk goes on past
         // them.
         for (int k = 0; k < 3; ++k) b.RawTag(2006, 1, 0, 0, {});
         b.Text(206, "not a slice at all, but the bytes after the slices").WriteTo(f + "/z.fif");
       },
       {"images", "z.fif"}, 1,
       {"0 images wre saved!", "warning: z.fif: 3 MRI slices (the first at byte 76)"},
       "z.fif"},

      // --- MAT-files inspected ---
      {"a MAT element whose size goes back",
       [](const std::string& f) { MatFile(f + "/back.mat", Le32({14, -16, 0, 0})); },
       {"mat", "back.mat"}, 1, {"This is not Mat-file!", "back.mat: not a MAT-file (the element at byte 128 declares -16"},
       "back.mat"},
      {"a MAT element whose size points past the end",
       [](const std::string& f) { MatFile(f + "/past.mat", Le32({14, 1000, 6, 8})); },
       {"mat", "past.mat"}, 1,
       {"This is Mat-file\n&00000080:.(1000).. &00000470\n",
        "warning: past.mat: the element at byte 128 declares 1000 bytes, of which the file holds 8: its line shows "
        "only what it holds"},
       "past.mat"},

      // --- floods of damage: one line per kind of damage, whatever its count ---
      {.Name = "a million tag headers read one byte further on, summarised",
       .Make = [](const std::string& f) { RepeatedUnits(f + "/u.fif", TFiffBuilder(), OutOfStepUnit(), 1048566); },
       .Args = {"summary", "u.fif"},
       .Status = 1,
       .Says = {"warning: u.fif: 1,048,566 tag headers from byte 36 to byte 17,825,641 name no known kind: each was "
                "read one byte further on\n"},
       .Leaves = "u.fif",
       .Never = {"the tag header at byte 53 "}},
      {.Name = "a million tag headers read one byte further on, listed",
       .Make = [](const std::string& f) { RepeatedUnits(f + "/u.fif", TFiffBuilder(), OutOfStepUnit(), 1048566); },
       .Args = {"tags", "u.fif"},
       .Status = 1,
       .Says = {"&00000036:1000 3 0 \n&00000047:1000 3 0 \n", "1,048,566 tag headers from byte 36"},
       .Leaves = "u.fif"},
      {.Name = "a million tag headers read one byte further on, converted",
       .Make = [](const std::string& f) {
         TFiffBuilder head = Recording();
         RepeatedUnits(f + "/u.fif", head, OutOfStepUnit(), 1000000);
       },
       .Args = {"convert", "u.fif"},
       .Status = 1,
       .Says = {"quorvel: warning: u.fif: 1,000,000 tag headers from byte 348 to byte 17,000,331 name no known kind"},
       .Leaves = "u.fif u.mat"},
      {.Name = "a million channel records of 0 bytes",
       .Make = [](const std::string& f) {
         TFiffBuilder head;
         head.NChan(2);
         RepeatedUnits(f + "/c.fif", head, Header(203, 30, 0), 1000000);
       },
       .Args = {"summary", "c.fif"},
       .Status = 1,
       .Says = {"warning: c.fif: 1,000,000 tags of channel information from byte 56 to byte 16,000,040 hold fewer "
                "bytes than their records: their values are left out\n"},
       .Leaves = "c.fif"},
      {.Name = "a million channel records of 0 bytes converted",
       .Make = [](const std::string& f) {
         TFiffBuilder head;
         head.NChan(2);
         RepeatedUnits(f + "/c.fif", head, Header(203, 30, 0), 1000000);
       },
       .Args = {"convert", "c.fif"},
       .Status = 1,
       .Says = {"cannot convert c.fif: its MAT-files would take 168,000,248 bytes, more than four times its 16,000,056 "
                "bytes and 1 MiB; most of them would be ChInform of 12 x 1000000 values"},
       .Leaves = "c.fif"},
      // Each skip ends a stretch of raw_data: the manifest's half a million
      // stretches (as many as the tag limit leaves room for) are made as they
      // are written.
      {.Name = "500,000 data skips between buffers of one sample",
       .Make = [](const std::string& f) {
         // A 38-byte unit: a one-sample buffer holding 7, followed by a data skip whose value is
         // 1.
         std::vector<uint8_t> unit = Header(300, 2, 2);
         unit.insert(unit.end(), {0, 7});
         const std::vector<uint8_t> skip = Header(301, 3, 4);
         unit.insert(unit.end(), skip.begin(), skip.end());
         unit.insert(unit.end(), {0, 0, 0, 1});
         TFiffBuilder head;
         head.NChan(1).SFreq(10.0f).ShortBuffer({7});
         RepeatedUnits(f + "/s.fif", head, unit, 500000);
       },
       .Args = {"convert", "s.fif"},
       .Status = 0,
       .Says = {"note: s.fif: 499,901 more data skips, from byte 3,874"},
       .Leaves = "s.fif s.mat",
       .Holds = [](const std::string& f) {
         // Manifest is expected to be the last variable in the MAT-file.
         const std::vector<TMatVar> vars = ReadMatFile(f + "/s.mat");
         ASSERT_EQ(vars.back().Name, "Manifest");
         const std::string& manifest = vars.back().Text;
         // Each triple in the manifest's stretches list must be present at both ends of the list,
         // checking its first and last entries.
         EXPECT_NE(manifest.find("\"stretches\":[[1,2,0],[3,1,3],[4,1,5],"), std::string::npos) << manifest.substr(0, 300);
         EXPECT_NE(manifest.find(",[500000,1,999997],[500001,1,999999]],\"next\""), std::string::npos)
             << manifest.substr(manifest.size() - 300);
       }},
      {.Name = "700,000 measurement dates summarised",
       .Make = [](const std::string& f) {
         std::vector<uint8_t> date = Header(204, 3, 8);
         // The date holds 1,000,000,000 seconds and 0. With 700,000 dates of 24 bytes the file is
         // 36 + 16,800,000 bytes, which is the 16,406.3 kB in the message.
         for (const int32_t v : {1000000000, 0}) TFiffBuilder::PutBE32(date, static_cast<uint32_t>(v));
         RepeatedUnits(f + "/d.fif", TFiffBuilder(), date, 700000);
       },
       .Args = {"summary", "d.fif"},
       .Status = 0,
       .Says = {"d.fif (16,406.3kB) is loaded.\n\n****** general information ******\nmeasured date = 2001/09/09 10:46:40\n"},
       .Leaves = "d.fif"},

      // --- values read only from their own tags ---
      {.Name = "a channel count of 0 bytes",
       .Make = [](const std::string& f) {
         TFiffBuilder b;
         // The NChan(2) earlier still sets the count, so the six values form a 2 × 3 raw_data
         // matrix.
         b.NChan(2).SFreq(100.0f).RawTag(200, 3, 0, 0, {}).ShortBuffer({1, 2, 3, 4, 5, 6}).WriteTo(f + "/n.fif");
       },
       .Args = {"convert", "n.fif"},
       .Status = 1,
       .Says = {"warning: n.fif: the channel count at byte 76 holds 0 of the 4 bytes of its value: it is left out"},
       .Leaves = "n.fif n.mat",
       .Holds = [](const std::string& f) {
         const std::vector<TMatVar> raw = VarsNamed(ReadMatFile(f + "/n.mat"), "raw_data");
         ASSERT_EQ(raw.size(), 1u);
         EXPECT_EQ(raw[0].Dims, (std::vector<size_t>{2, 3}));
       }},
      {.Name = "a data skip of 0 bytes",
       .Make = [](const std::string& f) {
         TFiffBuilder b;
         // The empty skip sits at byte 96, between the two buffers of the one channel.
         b.NChan(1).SFreq(100.0f).ShortBuffer({1, 2}).RawTag(301, 3, 0, 0, {}).ShortBuffer({3, 4}).WriteTo(f + "/s.fif");
       },
       .Args = {"summary", "s.fif"},
       .Status = 1,
       .Says = {"warning: s.fif: the data skip at byte 96 holds 0 of the 4 bytes of its value: it is left out"},
       .Leaves = "s.fif",
       .Never = {"data skip is", "300"}},
      {.Name = "a sampling frequency of 0 bytes",
       .Make = [](const std::string& f) {
         TFiffBuilder().NChan(1).RawTag(201, 4, 0, 0, {}).ShortBuffer({1, 2, 3}).WriteTo(f + "/f.fif");
       },
       .Args = {"summary", "f.fif"},
       .Status = 1,
       .Says = {"warning: f.fif: the sampling frequency at byte 56 holds 0 of the 4 bytes of its value: it is left out"},
       .Leaves = "f.fif",
       .Never = {"7030776811359408"}},
      {.Name = "block ends of another kind inside a projection item",
       .Make = [](const std::string& f) {
         TFiffBuilder b;
         // Int(104, 314) opens a block containing NChan(1). The two Int(105, 999) tags name
         // another block, so the warning says they close nothing. raw_data still comes out 2 × 3,
         // showing that the NChan(1) inside the block does not change the recording's count of 2.
         b.NChan(2).SFreq(100.0f).Int(104, 314).NChan(1).Int(105, 999).Int(105, 999);
         b.ShortBuffer({1, 2, 3, 4, 5, 6}).WriteTo(f + "/p.fif");
       },
       .Args = {"convert", "p.fif"},
       .Status = 1,
       .Says = {"warning: p.fif: 2 block ends from byte 116 to byte 136 do not end the block open there: they close "
                "nothing"},
       .Leaves = "p.fif p.mat",
       .Holds = [](const std::string& f) {
         const std::vector<TMatVar> raw = VarsNamed(ReadMatFile(f + "/p.mat"), "raw_data");
         ASSERT_EQ(raw.size(), 1u);
         EXPECT_EQ(raw[0].Dims, (std::vector<size_t>{2, 3}));
       }},

      {"two million empty MAT elements",
       [](const std::string& f) {
         // Writes an empty MAT-file first, so the elements are appended right after its 128-byte
         // header.
         MatFile(f + "/e.mat", {});
         std::ofstream out(f + "/e.mat", std::ios::binary | std::ios::app);
         const std::vector<uint8_t> element = Le32({14, 0});
         // 8-byte elements of type 14 and size 0. The last starts at 128 + 8 × 1,999,999 =
         // 16,000,120.
         for (int k = 0; k < 2000000; ++k) out.write(reinterpret_cast<const char*>(element.data()), 8);
       },
       {"mat", "e.mat"}, 1,
       {"&00000080:.(0) &00000088\n", "warning: e.mat: 2,000,000 elements from byte 128 to byte 16,000,120 are "
                                       "shorter than the fields of an array: their lines show only what they hold"},
       "e.mat"},

      // --- the conversion from disk ---
      {"a large file whose last data buffer the end cuts short",
       [](const std::string& f) { LargeFileEndingWith(f + "/big.fif", 300, 1000, 10); },
       {"convert", "--from-disk", "big.fif"}, 1,
       {"warning: big.fif: the last data buffer (at byte 300000074) ends 990 bytes early: 495 samples of 1 channels",
        ">>>>The fiff with 300000100 bytes was Converted!<<<<<"},
       "big.fif big_01.mat"},
      {"a large file with a size that goes back",
       [](const std::string& f) { LargeFileEndingWith(f + "/back.fif", 300, -20, 4); },
       {"convert", "--from-disk", "back.fif"}, 1,
       {"warning: back.fif: tags after byte 300000080 are not read: the tag there has the size -20"},
       "back.fif back_01.mat"},

      {"a flood of damage at the start of a large file",
       [](const std::string& f) {
         // The memory cap is 64 MiB outright, so the 800,000 damaged tags must be counted, not
         // kept.
         constexpr int64_t kLarge = 300000100;
         TFiffBuilder b;
         // Identifier 36 + NChan 20 + SFreq 20 + buffer 20 = 96 bytes, the "from byte 96" in the
         // first warning.
         b.NChan(1).SFreq(10.0f).ShortBuffer({1, 2});
         b.WriteTo(f + "/flood.fif");
         {
           std::ofstream out(f + "/flood.fif", std::ios::binary | std::ios::app);
           const std::vector<uint8_t> unknown = Header(0x7F000003, 3, 0), empty = Header(203, 30, 0);
           for (const auto* unit : {&unknown, &empty}) {
             // 400,000 unknown headers from byte 96 (the last at 96 + 16 × 399,999 = 6,400,080),
             // then 400,000 empty channel records from byte 6,400,096.
             for (int k = 0; k < 400000; ++k) out.write(reinterpret_cast<const char*>(unit->data()), 16);
           }
           // The pad header follows both runs, at 96 + 12,800,000 = 12,800,096.
           const int64_t at = static_cast<int64_t>(b.Size()) + 800000 * 16;
           // Its declared size reaches exactly to kLarge. The resize below supplies those bytes as
           // holes.
           const std::vector<uint8_t> pad = Header(108, 0, static_cast<int32_t>(kLarge - at - 16));
           out.write(reinterpret_cast<const char*>(pad.data()), 16);
         }
         fs::resize_file(f + "/flood.fif", kLarge);
       },
       {"convert", "--from-disk", "flood.fif"}, 1,
       {"quorvel: warning: flood.fif: 400,000 tag headers from byte 96 to byte 6,400,080 name no known kind: their "
        "data are not used\n",
        "quorvel: warning: flood.fif: 400,000 tags of channel information from byte 6,400,096 to byte 12,800,080 hold "
        "fewer bytes than their records: their values are left out\n"},
       "flood.fif flood_01.mat", 0, 64 * kMiB},

      // --- paths ---
      {"a point in a folder's name",
       [](const std::string& f) {
         fs::create_directory(f + "/run.v2");
         // The recording has no extension, and its folder's name holds a point.
         test::WriteSmallRecording(f + "/run.v2/noext");
       },
       {"convert", "run.v2/noext"}, 0, {"noext"}, "run.v2/noext run.v2/noext.mat"},
      {"a FIFF file in a folder named like a dipole file",
       [](const std::string& f) {
         fs::create_directory(f + "/sess.bdip");
         test::WriteSmallRecording(f + "/sess.bdip/run1");
       },
       {"convert", "sess.bdip/run1"}, 0, {"run1"}, "sess.bdip/run1 sess.bdip/run1.mat"},
      {"a mesh name shorter than its cut",
       [](const std::string& f) { Text(f + "/d/ab", "1\n1 2\n1\n1 1 1\n"); },
       {"mesh", "d/ab"}, 0, {"<<<<<<mesh saved >>>>>>"}, "d/_mesh.mat d/ab"},
      {"an output that would replace its input",
       [](const std::string& f) { test::WriteSmallRecording(f + "/rec.mat"); },
       {"convert", "rec.mat"}, 1, {"rec.mat: not converted (its output rec.mat would replace the file itself)"}, "rec.mat"},
      {"two inputs with one output",
       [](const std::string& f) {
         test::WriteSmallRecording(f + "/a.fif");
         test::WriteSmallRecording(f + "/a.fiff");
       },
       {"convert", "a.fif", "a.fiff"}, 1, {"a.fiff: not converted (its output a.mat is already written from a.fif in this run)"},
       "a.fif a.fiff a.mat"},

      // --- one output bound for every command ---
      {.Name = "an averaged matrix of no channel and a million samples, three times",
       .Make = [](const std::string& f) {
         // Three 0 × 1,000,000 matrices: each holds only its 12-byte trailer, but as a time column
         // alone they would take megabytes.
         TFiffBuilder b;
         b.Int(104, 104);
         for (int k = 0; k < 3; ++k) b.Tag(302, 0x40000004, MatrixEpoch(0, 1000000, 0));
         b.Int(105, 104).WriteTo(f + "/none.fif");
       },
       .Args = {"convert", "none.fif"},
       .Status = 1,
       .Says = {"cannot convert none.fif: the averaged matrix at byte 56 declares 1000000 samples of no channel: "
                "a time column without values"},
       .Leaves = "none.fif"},
      {.Name = "a per-channel average of 1 MB of 16-bit values",
       .Make = [](const std::string& f) {
         std::vector<uint8_t> d;
         // Two 4-byte words, each starting with a 0x3F byte, then 1,048,576 bytes of value 1.
         // These are 524,288 16-bit values, hence ave_0001 of 524288 x 2.
         for (int k = 0; k < 8; ++k) d.push_back(k == 0 || k == 4 ? 0x3F : 0);
         d.resize(d.size() + 1048576, 1);
         TFiffBuilder().NChan(1).SFreq(1000.0f).Tag(302, 2, d).WriteTo(f + "/ave.fif");
       },
       .Args = {"convert", "ave.fif"},
       .Status = 1,
       .Says = {"cannot convert ave.fif: its MAT-files would take", "more than four times its 1,048,676 bytes and 1 MiB; "
                "most of them would be ave_0001 of 524288 x 2 values"},
       .Leaves = "ave.fif"},
      {.Name = "a channel count of 374,999 in 96 bytes",
       .Make = [](const std::string& f) {
         // The 96 bytes are identifier 36 + NChan 20 + 16 + 24 data bytes. CalXRnge gets one value
         // per channel plus one: 375,000.
         TFiffBuilder().NChan(374999).RawTag(300, 2, 24, 0, std::vector<uint8_t>(24, 1)).WriteTo(f + "/wide.fif");
       },
       .Args = {"convert", "wide.fif"},
       .Status = 1,
       .Says = {"cannot convert wide.fif: its MAT-files would take", "more than four times its 96 bytes and 1 MiB; "
                "most of them would be CalXRnge of 1 x 375000 values"},
       .Leaves = "wide.fif"},
      // A channel count of 1,500,000,000 once gave every command that reads
      // the recording a vector of as many factors (12 GB) before anything
      // was said.
      {.Name = "a channel count of 1,500,000,000 summarised",
       .Make = [](const std::string& f) { TFiffBuilder().NChan(1500000000).ShortBuffer({1, 2}).WriteTo(f + "/wide.fif"); },
       .Args = {"summary", "wide.fif"},
       .Status = 0,
       .Says = {"wide.fif"},
       .Leaves = "wide.fif"},
      {.Name = "a channel count of 1,500,000,000 converted",
       .Make = [](const std::string& f) { TFiffBuilder().NChan(1500000000).ShortBuffer({1, 2}).WriteTo(f + "/wide.fif"); },
       .Args = {"convert", "wide.fif"},
       .Status = 1,
       .Says = {"cannot convert wide.fif: its MAT-files would take", "CalXRnge of 1 x 1500000001 values"},
       .Leaves = "wide.fif"},
      {.Name = "a mesh of 300,000 lines of one 0",
       .Make = [](const std::string& f) {
         std::string text = "300000\n";
         // "300000\n" plus 300,000 "0\n" lines makes the 600,007 bytes the message names.
         for (int k = 0; k < 300000; ++k) text += "0\n";
         Text(f + "/zeros.mesh", text);
       },
       .Args = {"mesh", "zeros.mesh"},
       .Status = 1,
       .Says = {"zeros.mesh: not converted (cannot convert mesh file zeros.mesh: its node count of 300,000 asks for "
                "14,400,064 bytes of NodesPts, more than four times the file's 600,007 bytes and 1 MiB)"},
       .Leaves = "zeros.mesh"},

      // --- damage said: the walk ---
      {.Name = "one damaged kind word among ten buffers",
       .Make = [](const std::string& f) { TenBuffersOneDamaged(f + "/ten.fif"); },
       .Args = {"convert", "ten.fif"},
       .Status = 1,
       .Says = {"warning: ten.fif: tags after byte 116 are not read: the tag header there has the kind 16777516, "
                "which no tag has, and one byte further on there is no tag either"},
       .Leaves = "ten.fif ten.mat",
       .Holds = [](const std::string& f) { EXPECT_EQ(OnlyVar(f + "/ten.mat", "raw_data").Values, (std::vector<double>{0, 1, 2, 3})); }},
      {.Name = "one damaged kind word among ten buffers, from disk",
       .Make = [](const std::string& f) { TenBuffersOneDamaged(f + "/ten.fif", 300000100); },
       .Args = {"convert", "--from-disk", "ten.fif"},
       .Status = 1,
       .Says = {"warning: ten.fif: the tag header at byte 116 has the kind 16777516, which no tag has: "
                "its 4 bytes of data are not used"},
       .Leaves = "ten.fif ten_01.mat",
       .Holds = [](const std::string& f) {
         // Read from disk, the damaged third buffer's 4 data bytes (samples 4 and 5) are skipped
         // and the walk resumes at the fourth buffer.
         std::vector<double> samples{0, 1, 2, 3};
         for (int k = 6; k < 20; ++k) samples.push_back(k);
         EXPECT_EQ(OnlyVar(f + "/ten_01.mat", "raw_data").Values, samples);
       }},
      {.Name = "a file that ends 10 bytes into the header of a measurement date",
       .Make = [](const std::string& f) {
         TFiffBuilder b = Recording();
         // Ten bytes of a 16-byte header for kind 204, type 3, placed right after the recording's
         // 348 bytes.
         b.Bytes({0, 0, 0, 204, 0, 0, 0, 3, 0, 0}).WriteTo(f + "/cut.fif");
       },
       .Args = {"convert", "cut.fif"},
       .Status = 1,
       .Says = {"warning: cut.fif: tags after byte 348 are not read: the tag header there is cut short by the end of "
                "the file (10 of its 16 bytes)"},
       .Leaves = "cut.fif cut.mat",
       .Never = {"1970"},
       .Holds = [](const std::string& f) { EXPECT_TRUE(VarsNamed(ReadMatFile(f + "/cut.mat"), "ExamDate").empty()); }},

      {.Name = "a measurement date of 2 bytes",
       .Make = [](const std::string& f) {
         TFiffBuilder b = Recording();
         // The NChan(2) after the 2-byte date checks that the walk continues past the short date.
         b.RawTag(204, 3, 2, 0, {0x40, 0}).NChan(2).WriteTo(f + "/short.fif");
       },
       .Args = {"convert", "short.fif"},
       .Status = 1,
       .Says = {"warning: short.fif: the measurement date at byte 348 holds 2 of the 4 bytes of a date: it is left out"},
       .Leaves = "short.fif short.mat",
       .Never = {"measured date"},
       .Holds = [](const std::string& f) { EXPECT_TRUE(VarsNamed(ReadMatFile(f + "/short.mat"), "ExamDate").empty()); }},

      // --- gzip-compressed files ---
      {.Name = "a gzip bomb",
       .Make = [](const std::string& f) {
         TFiffBuilder b;
         // Twenty million zero bytes compress at level 9 by more than the 1,000-fold ratio the
         // message names.
         b.RawTag(108, 0, 20000000, 0, std::vector<uint8_t>(20000000)).WriteTo(f + "/bomb.fif");
         test::GzipFile(f + "/bomb.fif", f + "/bomb.fif.gz", 9);
         fs::remove(f + "/bomb.fif");
       },
       .Args = {"convert", "bomb.fif.gz"},
       .Status = 1,
       .Says = {"quorvel: cannot read bomb.fif.gz: its ", " bytes of gzip data decompress to more than ",
                " bytes, 1,000 times as many: taken for a gzip bomb, it is not read"},
       .Leaves = "bomb.fif.gz"},
      {.Name = "a gzip stream cut short",
       .Make = [](const std::string& f) {
         TFiffBuilder b = Recording();
         // Buffer k holds k and −k, each as one sample of each of the two channels.
         for (int16_t k = 0; k < 2000; ++k) b.ShortBuffer({k, static_cast<int16_t>(-k)});
         b.WriteTo(f + "/cut.fif");
         // Level 0 stores the data uncompressed, so half the .gz still decompresses to about half
         // the recording.
         test::GzipFile(f + "/cut.fif", f + "/whole.gz", 0);
         const std::string whole = ReadAll(f + "/whole.gz");
         Text(f + "/cut.fif.gz", whole.substr(0, whole.size() / 2));
         fs::remove(f + "/cut.fif");
         fs::remove(f + "/whole.gz");
       },
       .Args = {"convert", "cut.fif.gz"},
       .Status = 1,
       .Says = {"warning: cut.fif.gz: the gzip data fail at byte ",
                " (the file ends before the gzip stream is complete): the ",
                " bytes decompressed before are read as a file that ends there"},
       .Leaves = "cut.fif.gz cut.mat",
       .Holds = [](const std::string& f) {
         const std::vector<double> samples = OnlyVar(f + "/cut.mat", "raw_data").Values;
         ASSERT_GT(samples.size(), 1000U);
         // After the two buffers of two samples, buffer k holds k and -k.
         EXPECT_EQ(samples[1000], 496);
       }},
      {.Name = "a gzip stream whose checksum is wrong",
       .Make = [](const std::string& f) {
         Recording().WriteTo(f + "/crc.fif");
         test::GzipFile(f + "/crc.fif", f + "/crc.fif.gz");
         fs::remove(f + "/crc.fif");
         std::fstream gz(f + "/crc.fif.gz", std::ios::in | std::ios::out | std::ios::binary);
         // The gzip trailer's last 8 bytes are CRC-32 then size. Flipping the lowest bit of the
         // CRC's first byte breaks only the check, leaving the 348 data bytes intact.
         gz.seekg(-8, std::ios::end);
         const char first = static_cast<char>(gz.get());
         gz.seekp(-8, std::ios::end);
         gz.put(static_cast<char>(first ^ 1));
       },
       .Args = {"convert", "crc.fif.gz"},
       .Status = 1,
       .Says = {"warning: crc.fif.gz: the gzip data fail at byte ", " (incorrect data check): the 348 bytes"},
       .Leaves = "crc.fif.gz crc.mat",
       .Holds = [](const std::string& f) {
         // Values 1 to 8 are the whole of Recording()'s two buffers, so all the data were read
         // before the check failed.
         EXPECT_EQ(OnlyVar(f + "/crc.mat", "raw_data").Values, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
       }},

      // --- nothing to convert: no MAT-file, and said ---
      {.Name = "digitised points before any HPI slopes (a fiducials file)",
       .Make = [](const std::string& f) {
         TFiffBuilder b;
         // Three digitised points inside a block opened by Int(104, 107) and closed by Int(105,
         // 107), with no HPI-slopes tag anywhere.
         b.Int(104, 107).Int(3506, 4);
         for (int k = 1; k <= 3; ++k) b.Ints(213, {1, k, 0, 1, 0});
         b.Int(105, 107).WriteTo(f + "/fiducials.fif");
       },
       .Args = {"convert", "fiducials.fif"},
       .Status = 1,
       .Says = {"quorvel: fiducials.fif: not converted (nothing to convert: 3 digitised points before any HPI-slopes tag "
                "are not converted)"},
       .Leaves = "fiducials.fif",
       .Never = {"<<<<<< converted fiff >>>>>>"}},
      {.Name = "a file of no recording, average, BEM model or MRI slice",
       .Make = [](const std::string& f) { TFiffBuilder().Int(104, 360).Ints(3502, {3, 4}).Int(105, 360).WriteTo(f + "/morph.fif"); },
       .Args = {"convert", "morph.fif", "--from-disk"},
       .Status = 1,
       .Says = {"quorvel: morph.fif: not converted (nothing to convert: it holds no recording, average, BEM model or "
                "MRI slice)"},
       .Leaves = "morph.fif"},

      // --- damage said: records shorter than their tags' kind ---
      {.Name = "channel information of 40 of its 96 bytes",
       .Make = [](const std::string& f) {
         TFiffBuilder whole(false);
         whole.ChannelInfo(1, 1, 1, 1, 3012, "A");
         TFiffBuilder b;
         // Takes only the first 40 of channel A's 96 bytes. Channel B follows whole.
         b.NChan(2).SFreq(100.0f).RawTag(203, 30, 40, 0, RecordHead(whole, 40));
         b.ChannelInfo(2, 1, 1, 1, 3012, "B").ShortBuffer({1, 2, 3, 4}).WriteTo(f + "/ch.fif");
       },
       .Args = {"convert", "ch.fif"},
       .Status = 1,
       .Says = {"warning: ch.fif: the channel information at byte 76 holds 40 of the 96 bytes of its record: "
                "its values are left out"},
       .Leaves = "ch.fif ch.mat",
       .Holds = [](const std::string& f) {
         const std::vector<TMatVar> vars = ReadMatFile(f + "/ch.mat");
         ASSERT_EQ(VarsNamed(vars, "ChanName").size(), 1U);
         // Channel A's name is left out and comes out as eight spaces. B keeps its name, padded to
         // eight.
         EXPECT_EQ(VarsNamed(vars, "ChanName")[0].Cells, (std::vector<std::string>{"        ", "B       "}));
         const std::vector<double> cal = VarsNamed(vars, "CalXRnge").at(0).Values;
         ASSERT_EQ(cal.size(), 3U);
         // CalXRnge holds one value per channel plus one. Only A's value is NaN, and B's is read.
         EXPECT_TRUE(std::isnan(cal[0]));
         EXPECT_FALSE(std::isnan(cal[1]));
       }},
      {.Name = "a coordinate transformation of 50 of its 104 bytes",
       .Make = [](const std::string& f) {
         const std::vector<uint8_t> other = TransformationData(1, 4, 9.0f);
         TFiffBuilder b = Recording();
         // Only 50 of the first transformation's 104 bytes are kept. The whole second one holds 0,
         // 0.5, … 11.5.
         b.RawTag(222, 35, 50, 0, {other.begin(), other.begin() + 50});
         b.Tag(222, 35, TransformationData(1, 4, 0.0f)).WriteTo(f + "/tr.fif");
       },
       .Args = {"convert", "tr.fif"},
       .Status = 1,
       .Says = {"warning: tr.fif: the coordinate transformation at byte 348 holds 50 of the 104 bytes of its record: "
                "its values are left out"},
       .Leaves = "tr.fif tr.mat",
       .Holds = [](const std::string& f) {
         std::vector<double> expected;
         for (int j = 0; j < 24; ++j) expected.push_back(0.5 * j);
         const std::vector<double> values = OnlyVar(f + "/tr.mat", "MEG2HEAD").Values;
         // Only the set of values is checked, not their order, as the 24 expected values 0 to 11.5
         // all come from the whole transformation.
         EXPECT_TRUE(std::is_permutation(values.begin(), values.end(), expected.begin(), expected.end()));
       }},
      {.Name = "a digitised point of 12 of its 20 bytes",
       .Make = [](const std::string& f) {
         std::vector<uint8_t> point;
         // A 20-byte point: two integer words of 1, then 0.01, 0.02, 0.03. The first 12 bytes stop
         // after the first float.
         for (int32_t v : {1, 1}) TFiffBuilder::PutBE32(point, static_cast<uint32_t>(v));
         for (float v : {0.01f, 0.02f, 0.03f}) TFiffBuilder::PutBEFloat(point, v);
         TFiffBuilder b = Recording();
         b.Tag(215, 0, {}).RawTag(213, 33, 12, 0, {point.begin(), point.begin() + 12}).Tag(213, 33, point);
         b.WriteTo(f + "/dig.fif");
       },
       .Args = {"convert", "dig.fif"},
       .Status = 1,
       .Says = {"warning: dig.fif: the digitised point at byte 364 holds 12 of the 20 bytes of its record: "
                "its values are left out"},
       .Leaves = "dig.fif dig.mat",
       .Holds = [](const std::string& f) {
         const std::vector<double> points = OnlyVar(f + "/dig.mat", "DigitPts").Values;
         ASSERT_EQ(points.size(), 6U);
         // DigitPts is 2 × 3 stored column by column, so entries 0, 2 and 4 belong to the short
         // point and 1, 3 and 5 to the whole one.
         for (int k : {0, 2, 4}) EXPECT_TRUE(std::isnan(points[static_cast<size_t>(k)]));
         EXPECT_FLOAT_EQ(static_cast<float>(points[1]), 0.01f);
         EXPECT_FLOAT_EQ(static_cast<float>(points[5]), 0.03f);
       }},

      // --- damage said: cut by the end of the file ---
      {.Name = "the second of two MRI slices cut short",
       .Make = [](const std::string& f) {
         // Slices of 8 pixels each. The first is whole at byte 76, and the second at 76 + 16 + 8 =
         // 100 declares 8 bytes but holds 3, so 5 pixels are missing.
         TFiffBuilder().Int(2010, 4).Int(2012, 2).Tag(2006, 1, {1, 2, 3, 4, 5, 6, 7, 8}).RawTag(2006, 1, 8, 0, {1, 2, 3})
             .WriteTo(f + "/cut.fif");
       },
       .Args = {"images", "cut.fif"},
       .Status = 1,
       .Says = {"1 images wre saved!", "warning: cut.fif: 1 MRI slice (the first at byte 100) runs past the end of the "
                "file: 5 pixels are missing, and no image is made of it"},
       .Leaves = "cut.fif image001.bmp"},
      {.Name = "the summary of a file whose last tag is cut",
       .Make = [](const std::string& f) { Recording().RawTag(206, 10, 100, 0, {'h', 'e', 'l', 'l', 'o'}).WriteTo(f + "/t.fif"); },
       .Args = {"summary", "t.fif"},
       .Status = 1,
       .Says = {"warning: t.fif: the last tag (kind 206 at byte 348) ends 95 bytes early: only the bytes the file "
                "holds are read"},
       .Leaves = "t.fif"},
      {.Name = "the tags of a file whose last tag is cut",
       .Make = [](const std::string& f) { Recording().RawTag(206, 10, 100, 0, {'h', 'e', 'l', 'l', 'o'}).WriteTo(f + "/t.fif"); },
       .Args = {"tags", "t.fif"},
       .Status = 1,
       .Says = {"hello", "warning: t.fif: the last tag (kind 206 at byte 348) ends 95 bytes early"},
       .Leaves = "t.fif"},

      // --- a file that changes, parts that stand or fall together ---
      {.Name = "a recording cut short while it is converted",
       .Make = [](const std::string& f) { Fiffgen(f + "/rec.fif", "300000000"); },
       .Args = {"convert", "--max-size", "100", "rec.fif"},
       .Status = 1,
       .Says = {"quorvel: cannot read rec.fif at byte", "the file changed while it was read",
                "(rec_01.mat, written before, is removed)"},
       .Leaves = "rec.fif",
       // Stopped while it writes the second part, so the cut lies ahead of it.
       .Meanwhile = [](pid_t child, const std::string& f) {
         // If the first part never appears before the child ends, nothing is done and the expected
         // statuses fail.
         if (!AwaitFile(child, f + "/rec_01.mat")) return;
         kill(child, SIGSTOP);
         // The child is stopped while the file is shortened to 150 MB, so it cannot read across
         // the change.
         fs::resize_file(f + "/rec.fif", 150000000);
         kill(child, SIGCONT);
       }},
      {.Name = "the disk filling on the second part",
       .Make = [](const std::string& f) {
         TFiffBuilder().NChan(1).SFreq(1000.0f).WriteTo(f + "/rec.fif");
         std::ofstream out(f + "/rec.fif", std::ios::binary | std::ios::app);
         // Twenty 1 MiB buffers, then one of 30 MB, larger than the 25,000,000-byte file limit,
         // and a last buffer of one sample.
         for (int k = 0; k < 20; ++k) AppendShortBuffer(out, 524288);
         AppendShortBuffer(out, 15000000);
         AppendShortBuffer(out, 1);
       },
       .Args = {"convert", "--max-size", "20", "rec.fif"},
       .Status = 1,
       .Says = {"cannot write rec_02.mat: File too large (rec_01.mat, written before, is removed)"},
       .Leaves = "rec.fif",
       .FileLimit = 25000000},
      {.Name = "SIGTERM while the third part is written",
       .Make = [](const std::string& f) { Fiffgen(f + "/rec.fif", "150000000"); },
       .Args = {"convert", "--max-size", "20", "rec.fif"},
       .Status = 128 + SIGTERM,
       .Says = {},
       .Leaves = "rec.fif",
       .Meanwhile = [](pid_t child, const std::string& f) {
         // Sent only once the second part exists. The program must then leave no parts and end by
         // the signal, status 128 + SIGTERM.
         if (AwaitFile(child, f + "/rec_02.mat")) kill(child, SIGTERM);
       }},

      // --- names ---
      {.Name = "an input name of 245 characters and .fif",
       .Make = [](const std::string& f) { test::WriteSmallRecording(f + "/" + std::string(245, 'n') + ".fif"); },
       .Args = {"convert", std::string(245, 'n') + ".fif"},
       .Status = 0,
       .Says = {"<<<<<< converted fiff >>>>>>\n" + std::string(245, 'n') + ".fif"},
       .Leaves = std::string(245, 'n') + ".fif " + std::string(245, 'n') + ".mat"},
      {.Name = "a path longer than PATH_MAX",
       .Make = [](const std::string& f) { test::WriteSmallRecording(f + "/rec.fif"); },
       .Args = {"convert", [] {
                  // Prefixes "./" pairs until the path exceeds PATH_MAX, so it names rec.fif in
                  // the work folder but is too long to open.
                  std::string path;
                  while (path.size() <= PATH_MAX) path += "./";
                  return path + "rec.fif";
                }()},
       .Status = 1,
       .Says = {"rec.fif: not converted (", "File name too long)"},
       .Leaves = "rec.fif"},
      {.Name = "a file named like an option",
       .Make = [](const std::string& f) { test::WriteSmallRecording(f + "/-v.fif"); },
       .Args = {"-v.fif"},
       .Status = 2,
       .Says = {"quorvel: unknown command -v.fif\ndid you mean: quorvel convert ./-v.fif?"},
       .Leaves = "-v.fif"},
      {.Name = "a symbolic link loop",
       .Make = [](const std::string& f) {
         // Each link points at the other, so neither can be resolved.
         fs::create_symlink("b.fif", f + "/a.fif");
         fs::create_symlink("a.fif", f + "/b.fif");
       },
       .Args = {"convert", "a.fif"},
       .Status = 1,
       .Says = {"a.fif: not converted (", "symbolic link"},
       .Leaves = "a.fif b.fif"},
      {.Name = "a line feed and an escape byte in a file name",
       .Make = [](const std::string& f) {
         TFiffBuilder b = Recording();
         b.ShortBuffer({9, 10, 11, 12});
         // The name holds a line feed and an ESC byte. The messages must show them escaped, as the
         // Never list checks.
         b.WriteTo(f + "/a\nb\x1b.fif");
         // Two bytes are cut from the last buffer, giving the warning whose file name the Says
         // entry checks.
         fs::resize_file(f + "/a\nb\x1b.fif", b.Size() - 2);
       },
       .Args = {"convert", "a\nb\x1b.fif"},
       .Status = 1,
       .Says = {"quorvel: warning: a\\x0ab\\x1b.fif: the last data buffer", "<<<<<< converted fiff >>>>>>\na\\x0ab\\x1b.fif\n"},
       .Leaves = "a\nb\x1b.fif a\nb\x1b.mat",
       .Never = {"\x1b", "a\nb"}},
  };
  return cases;
}

class DamagedFiles : public ::testing::TestWithParam<TCase> {};

TEST_P(DamagedFiles, SayWhatIsWrongAndLeaveOnlyWhatIsRight) {
  // Each run gets its own temporary folder, so cases never see each other's files.
  const TCase& c = GetParam();
  TTempDir temp;
  const std::string folder = temp.File("work");
  fs::create_directory(folder);
  c.Make(folder);
  int64_t input_bytes = 0;
  // Called only for its byte count: the input size, holes included, that the bounds below are
  // measured against.
  Tree(folder, &input_bytes);

  const TRunResult r = RunQuorvelIn(folder, c.Args, c.FileLimit, c.Meanwhile);
  // ASSERT stops the test here, since a killed run's output and files would only add confusing
  // failures.
  ASSERT_FALSE(r.TimedOut) << "still running after 60 s";
  EXPECT_EQ(r.Status, c.Status) << r.Out << r.Err;
  for (const std::string& part : c.Says) EXPECT_NE((r.Out + r.Err).find(part), std::string::npos) << r.Out << r.Err;
  for (const std::string& part : c.Never) EXPECT_EQ((r.Out + r.Err).find(part), std::string::npos) << r.Out << r.Err;
  int64_t after_bytes = 0;
  EXPECT_EQ(Tree(folder, &after_bytes), c.Leaves);
  // Example: a 74-byte input without MemoryCap may peak at 74 bytes + 64 MiB, plus a quarter in a
  // sanitizer build.
  EXPECT_LE(r.PeakBytes, MemoryAllowed(c.MemoryCap > 0 ? c.MemoryCap : input_bytes + 64 * kMiB));
  // What it says counts as well as what it writes.
  const auto said = static_cast<int64_t>(r.Out.size() + r.Err.size());
  // Example: a 74-byte input may grow the folder and print, together, at most 4 × 74 + 1,048,576
  // bytes.
  EXPECT_LE(after_bytes - input_bytes + said, 4 * input_bytes + kMiB);
  if (c.Holds) c.Holds(folder);
}

std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
  std::string name;
  // gtest names allow only letters, digits and '_', so "600 MB of zeros…" becomes
  // "600_MB_of_zeros…".
  for (const char ch : std::string(info.param.Name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

// Every case runs under the test name
// Table/DamagedFiles.SayWhatIsWrongAndLeaveOnlyWhatIsRight/<CaseName>.
INSTANTIATE_TEST_SUITE_P(Table, DamagedFiles, ::testing::ValuesIn(Cases()), CaseName);

// --- the same inputs gzip-compressed ---

// The cases of commands that read FIFF files, run alone: none cut or limited
// while it runs.
std::vector<TCase> CompressibleCases() {
  std::vector<TCase> cases;
  for (const TCase& c : Cases()) {
    const std::string& command = c.Args.front();
    // Cases run through mesh, dipoles, mat or an unknown command such as "-v.fif" are left out.
    const bool reads_fiff = command == "convert" || command == "summary" || command == "tags" || command == "images";
    // Cases with a Meanwhile or a file limit depend on timing or size that compression would
    // change, so they are not rerun.
    if (reads_fiff && !c.Meanwhile && c.FileLimit == 0) cases.push_back(c);
  }
  return cases;
}

// Replaces the name from where it stands whole: not followed by more of a
// name ("a.fif" in "a.fiff" or "a.fif.mat" stays).
void ReplaceName(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;) {
    // "Whole" means the match is at the end of text or followed by a line feed, space, colon,
    // comma or closing parenthesis.
    const size_t end = at + from.size();
    const bool whole = end == text.size() || std::string_view("\n :,)").find(text[end]) != std::string_view::npos;
    if (whole) text.replace(at, from.size(), to);
    // Searching resumes after the inserted text, so "a.fif" replaced by "a.fif.gz" is not matched
    // again inside its own replacement.
    at = text.find(from, whole ? at + to.size() : at + 1);
  }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // Resumes after each replacement for the same reason as ReplaceName, but needs no boundary
  // check.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string FileBytes(const std::string& path, size_t from) {
  const std::string bytes = ReadAll(path);
  // Example: from 0 returns the whole file, and an empty file yields an empty string.
  return bytes.size() > from ? bytes.substr(from) : std::string();
}

class CompressedFiles : public ::testing::TestWithParam<TCase> {};

// Every case of the table again with its inputs gzip-compressed (NAME.gz in
// place of NAME): the program ends the same, says the same of them under
// their new names, and leaves the same outputs, MAT-files byte for byte after
// the header's text (its time and run identifier) apart from the run their
// manifests name. Inputs of more than 64 MiB
// stay as they are: they are files of holes, which compress as a gzip bomb.
TEST_P(CompressedFiles, ReadAsThePlainFiles) {
  const TCase& c = GetParam();
  TTempDir temp;
  // The plain folder gives the expected results, and the packed folder receives the same inputs
  // compressed.
  const std::string plain = temp.File("plain"), packed = temp.File("packed");
  fs::create_directory(plain);
  fs::create_directory(packed);
  // Make is run once per folder, so both start with identical inputs.
  c.Make(plain);
  c.Make(packed);
  std::vector<std::string> args = c.Args;
  std::vector<std::pair<std::string, std::string>> renamed;  // (plain name, compressed name)
  // Index 0 is the command. Options such as "--from-disk" or "100" are not regular files in the
  // folder and are skipped below.
  for (size_t k = 1; k < args.size(); ++k) {
    const std::string path = packed + "/" + args[k];
    std::error_code ec;
    // A FIFF file named NAME.mat is its own output: compressed, it is not.
    // Compressed files are compressed once.
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || fs::file_size(path, ec) > 64 * kMiB ||
        args[k].ends_with(".mat") || args[k].ends_with(".gz")) {
      continue;
    }
    // Compressed with the helper's default level, then the original is removed so only NAME.gz
    // stays as the input.
    test::GzipFile(path, path + ".gz");
    fs::remove(path);
    renamed.emplace_back(args[k], args[k] + ".gz");
    args[k] += ".gz";
  }
  // Both runs get no file limit or Meanwhile, which CompressibleCases already guarantees the cases
  // do not need.
  const TRunResult p = RunQuorvelIn(plain, c.Args, 0, {});
  const TRunResult z = RunQuorvelIn(packed, args, 0, {});
  ASSERT_FALSE(p.TimedOut || z.TimedOut);
  EXPECT_EQ(z.Status, p.Status);
  std::string expected = p.Out + p.Err, said = z.Out + z.Err;
  std::string plain_tree = Tree(plain);
  for (const auto& [name, compressed] : renamed) {
    // Each renamed input is rewritten in the expected text twice, by its path and by its file
    // name, each in the form ShownPath gives.
    ReplaceName(expected, ShownPath(name), ShownPath(compressed));
    ReplaceName(expected, ShownPath(FileNameOf(name)), ShownPath(FileNameOf(compressed)));
    // The plain tree names the uncompressed inputs, so they are renamed to NAME.gz to match the
    // packed folder.
    ReplaceName(plain_tree, name, compressed);
  }
  // What is said of a compressed file that is not FIFF is said of its data.
  ReplaceAll(said, "its gzip data do not begin", "it does not begin");
  ReplaceAll(said, "its gzip data hold fewer than 20 bytes", "it is shorter than 20 bytes");
  // After the rewrites, the compressed run must say exactly what the plain run said, byte for
  // byte.
  EXPECT_EQ(said, expected);
  EXPECT_EQ(Tree(packed), plain_tree);
  for (const auto& entry : fs::recursive_directory_iterator(plain)) {
    const std::string relative = entry.path().lexically_relative(plain).string();
    // Inputs are compared only through their names. Their bytes differ, since one copy is
    // compressed.
    const auto is_input = std::find(c.Args.begin(), c.Args.end(), relative) != c.Args.end();
    std::error_code ec;
    // Only regular output files present in both folders are compared here. A missing one already
    // fails the tree comparison above.
    if (is_input || !fs::is_regular_file(entry.symlink_status(ec)) || !fs::exists(packed + "/" + relative, ec)) {
      continue;
    }
    if (entry.path().extension() == ".mat") {
      // SameApartFromTheRun compares MAT-files while allowing the run-specific header text and
      // manifest run.
      EXPECT_TRUE(test::SameApartFromTheRun(entry.path(), packed + "/" + relative)) << relative;
    } else {
      // Any output other than a MAT-file, such as a BMP image, must match byte for byte.
      EXPECT_TRUE(FileBytes(entry.path(), 0) == FileBytes(packed + "/" + relative, 0)) << relative;
    }
  }
}

// Shares the suite prefix Table and the CaseName naming with DamagedFiles, over the filtered cases
// only.
INSTANTIATE_TEST_SUITE_P(Table, CompressedFiles, ::testing::ValuesIn(CompressibleCases()), CaseName);

}  // namespace
}  // namespace quorvel

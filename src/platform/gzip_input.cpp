#include "platform/gzip_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

constexpr uint8_t kGzipMagic[] = {0x1f, 0x8b};
// The compressed data are read, and the decompressed written, in pieces of
// these sizes: the memory used stays the same whatever the file's size.
constexpr size_t kInPiece = 256 * 1024;
constexpr size_t kOutPiece = 1024 * 1024;


// An open descriptor closed when it goes out of scope, unless released.
class TOwnedFd {
 public:
  explicit TOwnedFd(int fd) : FFd(fd) {}
  ~TOwnedFd() {
    if (FFd >= 0) close(FFd);
  }
  TOwnedFd(const TOwnedFd&) = delete;
  TOwnedFd& operator=(const TOwnedFd&) = delete;
  int Get() const { return FFd; }
  int Release() { return std::exchange(FFd, -1); }

 private:
  int FFd;
};

// A file in folder that has no name: gone when its descriptor is closed,
// whatever ends the process. Where the file system cannot make one, a named
// file is made and its name removed at once.
int AnonymousFile(const std::string& folder, const std::string& input) {
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_EXCL, 0600);
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    throw TIoError("cannot decompress " + ShownPath(input) + ": cannot create a file in the temporary folder " +
                   ShownPath(folder) + ": " + OsReason(errno));
  }
  std::string name = folder + "/.quorvel-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    throw TIoError("cannot decompress " + ShownPath(input) + ": cannot create a file in the temporary folder " +
                   ShownPath(folder) + ": " + OsReason(errno));
  }
  unlink(name.c_str());
  return fd;
}

int64_t FreeBytes(int fd) {
  struct statvfs st {};
  if (fstatvfs(fd, &st) != 0) return std::numeric_limits<int64_t>::max();
  const auto free = static_cast<unsigned __int128>(st.f_bavail) * st.f_frsize;
  return free > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())
             ? std::numeric_limits<int64_t>::max()
             : static_cast<int64_t>(free);
}

// One decompression of a gzip file (one or more members, as gzip itself
// writes them when files are joined) into an anonymous temporary file.
class TDecompression {
 public:
  TDecompression(const TFileHandle& in, const TGzipLimits& limits)
      : FIn(in), FLimits(limits), FFolder(TemporaryFolder()), FOut(AnonymousFile(FFolder, in.Path())) {
    FFree = FreeBytes(FOut.Get());
    FOrigin.CompressedBytes = FIn.Size();
    // The refusal names the first limit the data reach.
    const int64_t ratio_bound = FIn.Size() > std::numeric_limits<int64_t>::max() / FLimits.MaxRatio
                                    ? std::numeric_limits<int64_t>::max()
                                    : FIn.Size() * FLimits.MaxRatio;
    FMostAllowed = std::min(ratio_bound, FFree);
    if (inflateInit2(&FStream, 16 + MAX_WBITS) != Z_OK) {
      throw TIoError("cannot decompress " + ShownPath(FIn.Path()) + ": the decompressor cannot start");
    }
  }
  ~TDecompression() { inflateEnd(&FStream); }
  TDecompression(const TDecompression&) = delete;
  TDecompression& operator=(const TDecompression&) = delete;

  std::unique_ptr<TFileStream> Run() {
    std::vector<uint8_t> in(kInPiece), out(kOutPiece);
    int64_t read_at = 0;
    for (;;) {
      if (FStream.avail_in == 0 && read_at < FIn.Size()) {
        const size_t n = FIn.ReadAt(read_at, in.data(), in.size());
        FStream.next_in = in.data();
        FStream.avail_in = static_cast<uInt>(n);
        read_at += static_cast<int64_t>(n);
      }
      // Where the unread compressed data begin.
      const int64_t consumed = read_at - FStream.avail_in;
      if (FStream.avail_in == 0) {
        if (!FMemberEnded) Damaged(consumed, "the file ends before the gzip stream is complete");
        break;
      }
      if (FMemberEnded) {
        // Joined gzip files decompress one after the other; anything else
        // after the end of the stream is not gzip data.
        if (!StartsMember(read_at)) {
          FOrigin.Warnings.Add(TDamage::GzipTrailing, ShownPath(FIn.Path()), consumed,
                               "the " + GroupedText(FIn.Size() - consumed) + " bytes after the end of the gzip data at byte " +
                                   std::to_string(consumed) + " are not gzip data: they are not read");
          break;
        }
        inflateReset(&FStream);
        FMemberEnded = false;
      }
      FStream.next_out = out.data();
      FStream.avail_out = static_cast<uInt>(out.size());
      const int status = inflate(&FStream, Z_NO_FLUSH);
      const size_t produced = out.size() - FStream.avail_out;
      if (!Write(out.data(), produced)) break;
      if (status == Z_STREAM_END) {
        FMemberEnded = true;
      } else if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
        Damaged(read_at - FStream.avail_in, FStream.msg != nullptr ? FStream.msg : "damaged data");
        break;
      } else if (status == Z_BUF_ERROR && produced == 0) {
        Damaged(read_at - FStream.avail_in, "the decompressor cannot go on");
        break;
      } else if (status == Z_MEM_ERROR) {
        throw TIoError("cannot decompress " + ShownPath(FIn.Path()) + ": out of memory");
      }
    }
    return std::make_unique<TFileStream>(FIn.Path(), FOut.Release(), std::move(FOrigin));
  }

 private:
  // Whether the data after a member's end begin a member of their own: the
  // magic bytes, read from the file where the piece ends between them.
  bool StartsMember(int64_t readAt) {
    uint8_t head[2] = {};
    const int64_t at = readAt - FStream.avail_in;
    if (FStream.avail_in >= 2) {
      std::copy_n(FStream.next_in, 2, head);
    } else if (FIn.ReadAt(at, head, 2) < 2) {
      return false;
    }
    return IsGzipMagic(head, 2);
  }

  // Appends n decompressed bytes; false when the reader's limit is reached.
  bool Write(const uint8_t* data, size_t n) {
    if (FWritten + static_cast<int64_t>(n) > FMostAllowed) Refuse();
    if (FWritten + static_cast<int64_t>(n) > FLimits.MaxBytes) {
      n = static_cast<size_t>(FLimits.MaxBytes - FWritten);
      FOrigin.BeyondLimit = true;
    }
    for (size_t done = 0; done < n;) {
      const ssize_t put = write(FOut.Get(), data + done, n - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw TIoError("cannot decompress " + ShownPath(FIn.Path()) + " into the temporary folder " +
                       ShownPath(FFolder) + ": " + OsReason(errno));
      }
      done += static_cast<size_t>(put);
    }
    FWritten += static_cast<int64_t>(n);
    return !FOrigin.BeyondLimit;
  }

  [[noreturn]] void Refuse() const {
    const std::string start = "cannot read " + ShownPath(FIn.Path()) + ": its " + GroupedText(FIn.Size()) +
                              " bytes of gzip data decompress to more than ";
    if (FMostAllowed < FFree) {
      throw TFormatError(start + GroupedText(FMostAllowed) + " bytes, " + GroupedText(FLimits.MaxRatio) +
                         " times as many: taken for a gzip bomb, it is not read");
    }
    throw TFormatError(start + "the " + GroupedText(FFree) + " bytes free in the temporary folder " + ShownPath(FFolder) +
                       ": set TMPDIR to a folder with more room");
  }

  void Damaged(int64_t at, const std::string& why) {
    FOrigin.Warnings.Add(TDamage::GzipDamaged, ShownPath(FIn.Path()), at,
                         "the gzip data fail at byte " + std::to_string(at) + " (" + why + "): the " +
                             GroupedText(FWritten) + " bytes decompressed before are read as a file that ends there");
  }

  const TFileHandle& FIn;
  TGzipLimits FLimits;
  std::string FFolder;
  TOwnedFd FOut;
  z_stream FStream{};
  int64_t FFree = 0;
  int64_t FMostAllowed = 0;
  int64_t FWritten = 0;
  bool FMemberEnded = false;
  TDecompressedOrigin FOrigin;
};

}  // namespace

bool IsGzipMagic(const uint8_t* bytes, size_t n) {
  return n >= 2 && bytes[0] == kGzipMagic[0] && bytes[1] == kGzipMagic[1];
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

std::unique_ptr<TFileStream> OpenInput(const std::string& path, const TGzipLimits& limits) {
  auto plain = std::make_unique<TFileStream>(path);
  uint8_t head[2] = {};
  if (plain->Handle().ReadAt(0, head, 2) < 2 || !IsGzipMagic(head, 2)) return plain;
  return TDecompression(plain->Handle(), limits).Run();
}

}  // namespace quorvel

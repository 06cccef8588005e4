// Preloaded into quorvel by window_smoke.sh: the program's outputs are then
// written through named temporary files, as on a file system that gives no
// unnamed ones, and the process stops itself (SIGSTOP) at its first write
// into such a file, so the test can signal it in the middle of a conversion.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

// The temporary file being written; -1 before the first.
static int gTemporary = -1;
static int gStopped = 0;

static int IsTemporaryName(const char* path) { return strstr(path, "/.quorvel-") != NULL; }

static int OpenAs(const char* name, const char* path, int flags, mode_t mode) {
  int (*next)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, name);
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = next(path, flags, mode);
  if (fd >= 0 && (flags & O_CREAT) && IsTemporaryName(path) && gTemporary < 0) gTemporary = fd;
  return fd;
}

static mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenAs("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenAs("open64", path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t n) {
  ssize_t (*next)(int, const void*, size_t) = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (fd == gTemporary && !__atomic_exchange_n(&gStopped, 1, __ATOMIC_SEQ_CST)) raise(SIGSTOP);
  return next(fd, data, n);
}

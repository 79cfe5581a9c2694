// System-call faults for whole runs, loaded with LD_PRELOAD. Only calls on
// paths below QUILMB_FAULT_DIR, or on descriptors opened there, take part, so
// the loader, faketime, the sanitizers and standard output are left alone.
//
//   QUILMB_FAULT_DIR    the board directory, absolute; nothing happens without it
//   QUILMB_FAULT_TRACE  a file outside the board: each call taking part appends
//                       "operation name\n" (name: the file's last component)
//   QUILMB_FAULT_OP     the operation hit: open (O_TMPFILE and an open through
//                       /proc/self/fd of a board file included), read, pread,
//                       write, fsync, rename, link, unlink, list (opendir,
//                       fdopendir), readdir, close, fstat, stat, fchmod,
//                       fchown, mmap; and the calls that change the
//                       process's identity, traced on the name "board":
//                       setgroups (initgroups included), setresgid, setresuid
//   QUILMB_FAULT_FILE   when set, only calls on a file whose name starts so count
//   QUILMB_FAULT_OFFSET when set, only calls at this offset of the file count
//                       (pread, mmap): the same call whichever thread makes it
//                       and whenever, where threads read a file in parallel
//   QUILMB_FAULT_CALL   which of the counted calls is hit, from 1
//   QUILMB_FAULT_ERRNO  the hit call fails with this errno without being made
//                       (close is made first, as Linux releases the descriptor
//                       whatever close reports); or else
//   QUILMB_FAULT_STOP   when set, the hit call is made and the process then
//                       stops itself with SIGSTOP, for a test to act on; or else
//   QUILMB_FAULT_PRETEND when set, the hit call of the identity's is not made
//                       and reports success, as a system that fails to change
//                       the identity without saying so
//   QUILMB_FAULT_NO_MAP every mmap of a board file fails with this errno, as
//                       on a file system that does not map files
//   QUILMB_FAULT_NO_MAP_FROM when set, only those at this offset or beyond
//   QUILMB_FAULT_NO_TMPFILE every open of an unnamed file (O_TMPFILE) in the
//                       board fails with this errno, untraced, as on a file
//                       system that makes none
//   QUILMB_FAULT_NO_PROC every open of a board file through /proc/self/fd
//                       fails with this errno, untraced, as where /proc is
//                       missing
//
// An unnamed file has no name to trace: the Nth one a run opens is traced as
// "unnamed-N". A descriptor opened relative to one the library does not know
// takes part when the directory it names lies in the board.
#define _GNU_SOURCE
// The library defines the plain names and their 64-bit forms side by side:
// built for 64-bit offsets or time, the headers would give both one name.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))
#define MOST_FDS 1024

enum action { kPass, kFail, kStop, kPretend };

static struct {
  int ready;
  char dir[PATH_MAX];
  size_t dir_length;
  const char* trace;
  const char* op;
  const char* file;
  long long offset;  // -1: any
  long call;
  int err;
  int stop;
  int pretend;
  int map_err;
  long long map_err_from;
  int tmpfile_err;
  int proc_err;
  long counted;
  long unnamed_files;
} config;

static struct {
  unsigned char tracked;
  char name[NAME_MAX + 1];
} fds[MOST_FDS];

// Read once the environment can be seen: a sanitizer's runtime may make calls
// before it can.
static void load_config(void) {
  if (config.ready) return;
  const char* dir = getenv("QUILMB_FAULT_DIR");
  if (dir == NULL) return;
  config.ready = 1;
  if (dir[0] != '/' || strlen(dir) >= sizeof config.dir) return;
  strcpy(config.dir, dir);
  config.dir_length = strlen(dir);
  while (config.dir_length > 1 && config.dir[config.dir_length - 1] == '/') {
    config.dir[--config.dir_length] = '\0';
  }
  config.trace = getenv("QUILMB_FAULT_TRACE");
  config.op = getenv("QUILMB_FAULT_OP");
  config.file = getenv("QUILMB_FAULT_FILE");
  const char* offset = getenv("QUILMB_FAULT_OFFSET");
  config.offset = offset ? strtoll(offset, NULL, 10) : -1;
  const char* call = getenv("QUILMB_FAULT_CALL");
  config.call = call ? strtol(call, NULL, 10) : 0;
  const char* err = getenv("QUILMB_FAULT_ERRNO");
  config.err = err ? (int)strtol(err, NULL, 10) : 0;
  config.stop = getenv("QUILMB_FAULT_STOP") != NULL;
  config.pretend = getenv("QUILMB_FAULT_PRETEND") != NULL;
  const char* map_err = getenv("QUILMB_FAULT_NO_MAP");
  config.map_err = map_err ? (int)strtol(map_err, NULL, 10) : 0;
  const char* map_err_from = getenv("QUILMB_FAULT_NO_MAP_FROM");
  config.map_err_from = map_err_from ? strtoll(map_err_from, NULL, 10) : 0;
  const char* tmpfile_err = getenv("QUILMB_FAULT_NO_TMPFILE");
  config.tmpfile_err = tmpfile_err ? (int)strtol(tmpfile_err, NULL, 10) : 0;
  const char* proc_err = getenv("QUILMB_FAULT_NO_PROC");
  config.proc_err = proc_err ? (int)strtol(proc_err, NULL, 10) : 0;
}

static int below_dir(const char* path) {
  return strncmp(path, config.dir, config.dir_length) == 0 &&
         (path[config.dir_length] == '/' || path[config.dir_length] == '\0');
}

static int fd_tracked(int fd) { return fd >= 0 && fd < MOST_FDS && fds[fd].tracked; }

// Where a descriptor's directory is, through /proc, with a raw call.
static int directory_below_dir(int dirfd) {
  char link[64];
  char dir[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
  const long length = syscall(SYS_readlinkat, AT_FDCWD, link, dir, sizeof dir - 1);
  if (length <= 0) return 0;
  dir[length] = '\0';
  return below_dir(dir);
}

static int path_inside(int dirfd, const char* path) {
  load_config();
  if (config.dir_length == 0 || path == NULL) return 0;
  if (path[0] == '/') return below_dir(path);
  if (dirfd != AT_FDCWD) return fd_tracked(dirfd) || directory_below_dir(dirfd);
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) != NULL && below_dir(cwd);
}

static const char* last_component(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash && slash[1] != '\0' ? slash + 1 : path;
}

static void track(int fd, const char* path) {
  if (fd < 0 || fd >= MOST_FDS) return;
  fds[fd].tracked = 1;
  strncpy(fds[fd].name, last_component(path), NAME_MAX);
  fds[fd].name[NAME_MAX] = '\0';
}

// Raw system calls, so that the trace never comes back through these wrappers.
static void append_trace(const char* op, const char* name) {
  if (config.trace == NULL) return;
  char line[NAME_MAX + 32];
  const size_t op_length = strlen(op);
  size_t name_length = strlen(name);
  if (name_length > NAME_MAX) name_length = NAME_MAX;
  memcpy(line, op, op_length);
  line[op_length] = ' ';
  memcpy(line + op_length + 1, name, name_length);
  line[op_length + 1 + name_length] = '\n';
  const long fd = syscall(SYS_openat, AT_FDCWD, config.trace,
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  syscall(SYS_write, fd, line, op_length + name_length + 2);
  syscall(SYS_close, fd);
}

// Called for each call that takes part, before it is made; offset is -1 for
// a call that has none.
static enum action take_part_at(const char* op, const char* name, long long offset) {
  append_trace(op, name);
  if (config.op == NULL || strcmp(config.op, op) != 0) return kPass;
  if (config.file != NULL && strncmp(config.file, name, strlen(config.file)) != 0) return kPass;
  if (config.offset >= 0 && offset != config.offset) return kPass;
  if (__atomic_add_fetch(&config.counted, 1, __ATOMIC_SEQ_CST) != config.call) return kPass;
  return config.stop ? kStop : config.pretend ? kPretend : config.err != 0 ? kFail : kPass;
}

static enum action take_part(const char* op, const char* name) {
  return take_part_at(op, name, -1);
}

static enum action path_call(const char* op, int dirfd, const char* path) {
  return path_inside(dirfd, path) ? take_part(op, last_component(path)) : kPass;
}

static enum action fd_call_at(const char* op, int fd, long long offset) {
  load_config();
  return fd_tracked(fd) ? take_part_at(op, fds[fd].name, offset) : kPass;
}

static enum action fd_call(const char* op, int fd) { return fd_call_at(op, fd, -1); }

static void stop_here(void) {
  const int saved = errno;
  raise(SIGSTOP);
  errno = saved;
}

// The next definition of the function, in faketime, a sanitizer or libc.
#define REAL(name) \
  static __typeof__(&name) real_##name; \
  if (real_##name == NULL) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

// Makes the call unless it is to fail; stops after it when asked to.
#define RUN(decide, result_type, failed, call) \
  do { \
    const enum action action_ = (decide); \
    if (action_ == kFail) { \
      errno = config.err; \
      return failed; \
    } \
    result_type result_ = (call); \
    if (action_ == kStop) stop_here(); \
    return result_; \
  } while (0)

// ---- Opening and creating

static int is_unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

// The name an open is traced and tracked by.
static const char* name_of_open(const char* path, int flags, char* unnamed, size_t size) {
  if (!is_unnamed(flags)) return last_component(path);
  snprintf(unnamed, size, "unnamed-%ld", ++config.unnamed_files);
  return unnamed;
}

// An open that succeeds is tracked, then stopped after when asked to.
static int after_open(int fd, const char* path, int inside, enum action action) {
  if (inside && fd >= 0) track(fd, path);
  if (action == kStop) stop_here();
  return fd;
}

static mode_t mode_argument(int flags, va_list args) {
  return (flags & O_CREAT) || is_unnamed(flags) ? (mode_t)va_arg(args, int) : 0;
}

// The board file whose descriptor path names through /proc/self/fd; -1
// for any other path.
static int tracked_through_proc(const char* path) {
  static const char prefix[] = "/proc/self/fd/";
  if (path == NULL || strncmp(path, prefix, sizeof prefix - 1) != 0) return -1;
  char* end;
  const long fd = strtol(path + sizeof prefix - 1, &end, 10);
  return *end == '\0' && fd_tracked((int)fd) ? (int)fd : -1;
}

static int open_in(int dirfd, const char* path, int flags, mode_t mode,
                   int (*real_open)(const char*, int, ...),
                   int (*real_openat)(int, const char*, int, ...)) {
  load_config();
  const int through = tracked_through_proc(path);
  if (through >= 0) {
    if (config.proc_err != 0) {
      errno = config.proc_err;
      return -1;
    }
    const char* name = fds[through].name;
    const enum action action = take_part("open", name);
    if (action == kFail) {
      errno = config.err;
      return -1;
    }
    const int fd = real_open ? real_open(path, flags, mode) : real_openat(dirfd, path, flags, mode);
    return after_open(fd, name, 1, action);
  }
  int inside = path_inside(dirfd, path);
  if (inside && is_unnamed(flags) && config.tmpfile_err != 0) {
    errno = config.tmpfile_err;
    return -1;
  }
  char unnamed[32];
  const char* name = inside ? name_of_open(path, flags, unnamed, sizeof unnamed) : path;
  const enum action action = inside ? take_part("open", name) : kPass;
  if (action == kFail) {
    errno = config.err;
    return -1;
  }
  const int fd = real_open ? real_open(path, flags, mode) : real_openat(dirfd, path, flags, mode);
  return after_open(fd, name, inside, action);
}

static int open_with(int (*real)(const char*, int, ...), const char* path, int flags,
                     mode_t mode) {
  return open_in(AT_FDCWD, path, flags, mode, real, NULL);
}

static int openat_with(int (*real)(int, const char*, int, ...), int dirfd, const char* path,
                       int flags, mode_t mode) {
  return open_in(dirfd, path, flags, mode, NULL, real);
}

EXPORT int open(const char* path, int flags, ...) {
  REAL(open);
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return open_with(real_open, path, flags, mode);
}

EXPORT int open64(const char* path, int flags, ...) {
  REAL(open64);
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return open_with(real_open64, path, flags, mode);
}

EXPORT int openat(int dirfd, const char* path, int flags, ...) {
  REAL(openat);
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return openat_with(real_openat, dirfd, path, flags, mode);
}

EXPORT int openat64(int dirfd, const char* path, int flags, ...) {
  REAL(openat64);
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return openat_with(real_openat64, dirfd, path, flags, mode);
}

// The checked forms that _FORTIFY_SOURCE builds call.
EXPORT int __open_2(const char* path, int flags) {
  REAL(open);
  return open_with(real_open, path, flags, 0);
}

EXPORT int __open64_2(const char* path, int flags) {
  REAL(open64);
  return open_with(real_open64, path, flags, 0);
}

EXPORT int __openat_2(int dirfd, const char* path, int flags) {
  REAL(openat);
  return openat_with(real_openat, dirfd, path, flags, 0);
}

EXPORT int __openat64_2(int dirfd, const char* path, int flags) {
  REAL(openat64);
  return openat_with(real_openat64, dirfd, path, flags, 0);
}

// ---- Calls on descriptors

EXPORT ssize_t read(int fd, void* buffer, size_t size) {
  REAL(read);
  RUN(fd_call("read", fd), ssize_t, -1, real_read(fd, buffer, size));
}

EXPORT ssize_t __read_chk(int fd, void* buffer, size_t size, size_t buffer_size) {
  (void)buffer_size;
  return read(fd, buffer, size);
}

EXPORT ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  REAL(pread);
  RUN(fd_call_at("pread", fd, offset), ssize_t, -1, real_pread(fd, buffer, size, offset));
}

EXPORT ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
  REAL(pread64);
  RUN(fd_call_at("pread", fd, offset), ssize_t, -1, real_pread64(fd, buffer, size, offset));
}

EXPORT ssize_t __pread_chk(int fd, void* buffer, size_t size, off_t offset, size_t buffer_size) {
  (void)buffer_size;
  return pread(fd, buffer, size, offset);
}

EXPORT ssize_t __pread64_chk(int fd, void* buffer, size_t size, off64_t offset,
                             size_t buffer_size) {
  (void)buffer_size;
  return pread64(fd, buffer, size, offset);
}

EXPORT ssize_t write(int fd, const void* buffer, size_t size) {
  REAL(write);
  RUN(fd_call("write", fd), ssize_t, -1, real_write(fd, buffer, size));
}

EXPORT int fsync(int fd) {
  REAL(fsync);
  RUN(fd_call("fsync", fd), int, -1, real_fsync(fd));
}

EXPORT int fdatasync(int fd) {
  REAL(fdatasync);
  RUN(fd_call("fsync", fd), int, -1, real_fdatasync(fd));
}

EXPORT int close(int fd) {
  REAL(close);
  const enum action action = fd_call("close", fd);
  if (fd_tracked(fd)) fds[fd].tracked = 0;
  const int result = real_close(fd);
  if (action == kFail) {
    errno = config.err;
    return -1;
  }
  if (action == kStop) stop_here();
  return result;
}

EXPORT int fstat(int fd, struct stat* info) {
  REAL(fstat);
  RUN(fd_call("fstat", fd), int, -1, real_fstat(fd, info));
}

EXPORT int fstat64(int fd, struct stat64* info) {
  REAL(fstat64);
  RUN(fd_call("fstat", fd), int, -1, real_fstat64(fd, info));
}

EXPORT int fchmod(int fd, mode_t mode) {
  REAL(fchmod);
  RUN(fd_call("fchmod", fd), int, -1, real_fchmod(fd, mode));
}

EXPORT int fchown(int fd, uid_t owner, gid_t group) {
  REAL(fchown);
  RUN(fd_call("fchown", fd), int, -1, real_fchown(fd, owner, group));
}

// Sets errno for a map that fails.
static enum action map_call(int fd, long long offset) {
  const enum action action = fd_call_at("mmap", fd, offset);
  if (action == kFail) {
    errno = config.err;
  } else if (action == kPass && config.map_err != 0 && fd_tracked(fd) &&
             offset >= config.map_err_from) {
    errno = config.map_err;
    return kFail;
  }
  return action;
}

EXPORT void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  REAL(mmap);
  const enum action action = map_call(fd, offset);
  if (action == kFail) return MAP_FAILED;
  void* result = real_mmap(address, length, protection, flags, fd, offset);
  if (action == kStop) stop_here();
  return result;
}

EXPORT void* mmap64(void* address, size_t length, int protection, int flags, int fd,
                    off64_t offset) {
  REAL(mmap64);
  const enum action action = map_call(fd, offset);
  if (action == kFail) return MAP_FAILED;
  void* result = real_mmap64(address, length, protection, flags, fd, offset);
  if (action == kStop) stop_here();
  return result;
}

// ---- Calls on paths

EXPORT int stat(const char* path, struct stat* info) {
  REAL(stat);
  RUN(path_call("stat", AT_FDCWD, path), int, -1, real_stat(path, info));
}

EXPORT int stat64(const char* path, struct stat64* info) {
  REAL(stat64);
  RUN(path_call("stat", AT_FDCWD, path), int, -1, real_stat64(path, info));
}

EXPORT int lstat(const char* path, struct stat* info) {
  REAL(lstat);
  RUN(path_call("stat", AT_FDCWD, path), int, -1, real_lstat(path, info));
}

EXPORT int lstat64(const char* path, struct stat64* info) {
  REAL(lstat64);
  RUN(path_call("stat", AT_FDCWD, path), int, -1, real_lstat64(path, info));
}

static enum action at_call(int dirfd, const char* path, int flags) {
  if ((flags & AT_EMPTY_PATH) && path != NULL && path[0] == '\0') return fd_call("fstat", dirfd);
  return path_call("stat", dirfd, path);
}

EXPORT int fstatat(int dirfd, const char* path, struct stat* info, int flags) {
  REAL(fstatat);
  RUN(at_call(dirfd, path, flags), int, -1, real_fstatat(dirfd, path, info, flags));
}

EXPORT int fstatat64(int dirfd, const char* path, struct stat64* info, int flags) {
  REAL(fstatat64);
  RUN(at_call(dirfd, path, flags), int, -1, real_fstatat64(dirfd, path, info, flags));
}

// A 32-bit program built with 64-bit time calls the stat family by these
// names; the headers declare them only to such a program, and their buffer
// is only passed on.
#if __TIMESIZE == 32
int __fstat64_time64(int fd, void* info);
int __stat64_time64(const char* path, void* info);
int __lstat64_time64(const char* path, void* info);
int __fstatat64_time64(int dirfd, const char* path, void* info, int flags);

EXPORT int __fstat64_time64(int fd, void* info) {
  REAL(__fstat64_time64);
  RUN(fd_call("fstat", fd), int, -1, real___fstat64_time64(fd, info));
}

EXPORT int __stat64_time64(const char* path, void* info) {
  REAL(__stat64_time64);
  RUN(path_call("stat", AT_FDCWD, path), int, -1, real___stat64_time64(path, info));
}

EXPORT int __lstat64_time64(const char* path, void* info) {
  REAL(__lstat64_time64);
  RUN(path_call("stat", AT_FDCWD, path), int, -1, real___lstat64_time64(path, info));
}

EXPORT int __fstatat64_time64(int dirfd, const char* path, void* info, int flags) {
  REAL(__fstatat64_time64);
  RUN(at_call(dirfd, path, flags), int, -1, real___fstatat64_time64(dirfd, path, info, flags));
}
#endif

EXPORT int rename(const char* from, const char* to) {
  REAL(rename);
  RUN(path_call("rename", AT_FDCWD, from), int, -1, real_rename(from, to));
}

EXPORT int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  REAL(renameat);
  RUN(path_call("rename", from_dir, from), int, -1, real_renameat(from_dir, from, to_dir, to));
}

EXPORT int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                     unsigned int flags) {
  REAL(renameat2);
  RUN(path_call("rename", from_dir, from), int, -1,
      real_renameat2(from_dir, from, to_dir, to, flags));
}

EXPORT int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  REAL(linkat);
  RUN(path_call("link", to_dir, to), int, -1, real_linkat(from_dir, from, to_dir, to, flags));
}

EXPORT int unlinkat(int dirfd, const char* path, int flags) {
  REAL(unlinkat);
  RUN(path_call("unlink", dirfd, path), int, -1, real_unlinkat(dirfd, path, flags));
}

// ---- Directory listings

EXPORT DIR* opendir(const char* path) {
  REAL(opendir);
  const int inside = path_inside(AT_FDCWD, path);
  const enum action action = inside ? take_part("list", last_component(path)) : kPass;
  if (action == kFail) {
    errno = config.err;
    return NULL;
  }
  DIR* listing = real_opendir(path);
  if (inside && listing != NULL) track(dirfd(listing), path);
  if (action == kStop) stop_here();
  return listing;
}

EXPORT DIR* fdopendir(int fd) {
  REAL(fdopendir);
  RUN(fd_call("list", fd), DIR*, NULL, real_fdopendir(fd));
}

EXPORT struct dirent* readdir(DIR* listing) {
  REAL(readdir);
  RUN(fd_call("readdir", dirfd(listing)), struct dirent*, NULL, real_readdir(listing));
}

EXPORT struct dirent64* readdir64(DIR* listing) {
  REAL(readdir64);
  RUN(fd_call("readdir", dirfd(listing)), struct dirent64*, NULL, real_readdir64(listing));
}

// closedir closes its descriptor inside the C library, where close is not
// seen.
EXPORT int closedir(DIR* listing) {
  REAL(closedir);
  const int fd = dirfd(listing);
  if (fd_tracked(fd)) fds[fd].tracked = 0;
  return real_closedir(listing);
}

// ---- The process's identity

// Whether a call that changes the identity takes part: in a run on a board.
static enum action identity_call(const char* op) {
  load_config();
  return config.dir_length != 0 ? take_part(op, "board") : kPass;
}

#define RUN_IDENTITY(op, call)                              \
  do {                                                      \
    const enum action identity_action_ = identity_call(op); \
    if (identity_action_ == kPretend) return 0;             \
    RUN(identity_action_, int, -1, call);                   \
  } while (0)

EXPORT int setgroups(size_t count, const gid_t* groups) {
  REAL(setgroups);
  RUN_IDENTITY("setgroups", real_setgroups(count, groups));
}

// initgroups sets the groups inside the C library, where setgroups is not seen.
EXPORT int initgroups(const char* user, gid_t group) {
  REAL(initgroups);
  RUN_IDENTITY("setgroups", real_initgroups(user, group));
}

EXPORT int setresgid(gid_t real, gid_t effective, gid_t saved) {
  REAL(setresgid);
  RUN_IDENTITY("setresgid", real_setresgid(real, effective, saved));
}

EXPORT int setresuid(uid_t real, uid_t effective, uid_t saved) {
  REAL(setresuid);
  RUN_IDENTITY("setresuid", real_setresuid(real, effective, saved));
}

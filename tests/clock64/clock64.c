// The clock of a 32-bit program built with 64-bit time, faked for the tests:
// loaded with LD_PRELOAD in front of faketime's library. Such a program calls
// the 64-bit forms of the clock functions (__time64, __clock_gettime64,
// __gettimeofday64), which Debian 12's faketime does not reach: it fakes only
// the 32-bit ones, which cannot hold a date after 2038 anyway. This library
// fakes the 64-bit ones from FAKETIME in the three forms the tests set, read as
// local time, as faketime reads them:
//
//   FAKETIME="@2040-06-01 12:00:00"  the clock starts there and runs on
//   FAKETIME="2040-06-01 12:00:00"   the clock stands there
//   FAKETIME="+1000000000000d"       the clock runs that far ahead (or "-"
//                                    behind; s, m, h, d or y, seconds if none)
//
// Only the wall clock is faked (CLOCK_REALTIME and its coarse form); any
// other FAKETIME leaves the clock as it is.
#define _GNU_SOURCE
// Built for 64-bit time, the definitions below are those of the 64-bit names.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#ifndef _TIME_BITS
#define _TIME_BITS 64
#endif
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#ifndef __USE_TIME_BITS64
#error "for a 32-bit target whose programs use 64-bit time"
#endif

#define EXPORT __attribute__((visibility("default")))

static struct {
  int faked;
  int runs;         // "@": the clock runs on from the start
  time_t offset;    // added to the real clock while it runs
  time_t standing;  // the time of a clock that stands
} fake;

static int (*real_clock_gettime)(clockid_t, struct timespec*);

__attribute__((constructor)) static void read_faketime(void) {
  real_clock_gettime = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "__clock_gettime64");
  const char* text = getenv("FAKETIME");
  if (text == NULL || real_clock_gettime == NULL) return;
  struct timespec now;
  if (text[0] == '+' || text[0] == '-') {
    char* unit = NULL;
    const long long count = strtoll(text, &unit, 10);
    const long long seconds = *unit == 'm'   ? 60
                              : *unit == 'h' ? 3600
                              : *unit == 'd' ? 86400
                              : *unit == 'y' ? 31536000
                                             : 1;
    if (unit == text || (*unit != '\0' && (strchr("smhdy", *unit) == NULL || unit[1] != '\0'))) {
      return;
    }
    fake.runs = 1;
    fake.offset = (time_t)(count * seconds);
    fake.faked = 1;
    return;
  }
  fake.runs = text[0] == '@';
  struct tm local;
  memset(&local, 0, sizeof local);
  const char* end = strptime(text + fake.runs, "%Y-%m-%d %H:%M:%S", &local);
  if (end == NULL || *end != '\0') return;
  local.tm_isdst = -1;
  const time_t start = mktime(&local);
  if (real_clock_gettime(CLOCK_REALTIME, &now) != 0) return;
  fake.offset = start - now.tv_sec;
  fake.standing = start;
  fake.faked = 1;
}

static int is_wall_clock(clockid_t clock) {
  return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

EXPORT int clock_gettime(clockid_t clock, struct timespec* now) {
  if (real_clock_gettime == NULL) return -1;
  const int result = real_clock_gettime(clock, now);
  if (result != 0 || !fake.faked || !is_wall_clock(clock)) return result;
  if (fake.runs) {
    now->tv_sec += fake.offset;
  } else {
    now->tv_sec = fake.standing;
    now->tv_nsec = 0;
  }
  return 0;
}

EXPORT time_t time(time_t* out) {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return (time_t)-1;
  if (out != NULL) *out = now.tv_sec;
  return now.tv_sec;
}

EXPORT int gettimeofday(struct timeval* restrict out, void* restrict zone) {
  (void)zone;
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
  out->tv_sec = now.tv_sec;
  out->tv_usec = now.tv_nsec / 1000;
  return 0;
}

// The memory of a run's own, for bench/run: preloaded with LD_PRELOAD, it
// looks at the process's anonymous resident memory (RssAnon, which leaves
// out the pages of the user file that the scan maps, the page cache's) every
// tenth of a millisecond from a thread of its own, and at the exit writes the
// largest it saw, in KiB, to the file QUILMB_BENCH_MEMORY names.
#define _GNU_SOURCE
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static volatile long largest_kib;

static long anonymous_kib(void) {
  FILE* status = fopen("/proc/self/status", "r");
  if (status == NULL) return 0;
  char line[256];
  long kib = 0;
  while (fgets(line, sizeof line, status) != NULL) {
    if (strncmp(line, "RssAnon:", 8) == 0) {
      kib = strtol(line + 8, NULL, 10);
      break;
    }
  }
  fclose(status);
  return kib;
}

static void note(void) {
  const long kib = anonymous_kib();
  if (kib > largest_kib) largest_kib = kib;
}

static void* watch(void* unused) {
  (void)unused;
  const struct timespec tenth_ms = {0, 100000};
  for (;;) {
    note();
    nanosleep(&tenth_ms, NULL);
  }
  return NULL;
}

static void report(void) {
  note();
  const char* name = getenv("QUILMB_BENCH_MEMORY");
  if (name == NULL) return;
  FILE* out = fopen(name, "w");
  if (out == NULL) return;
  fprintf(out, "%ld\n", largest_kib);
  fclose(out);
}

__attribute__((constructor)) static void start(void) {
  pthread_t watcher;
  pthread_attr_t small;
  pthread_attr_init(&small);
  pthread_attr_setstacksize(&small, 64 * 1024);
  if (pthread_create(&watcher, &small, watch, NULL) == 0) pthread_detach(watcher);
  pthread_attr_destroy(&small);
  atexit(report);
}

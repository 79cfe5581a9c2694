// Run once by the configure step of a 32-bit cross build, under its emulator:
// whether a map of a file at an offset past 4 GiB shows that part of the
// file. qemu-user 7.2 (Debian 12) drops the offset's high bits and maps the
// start of the file instead. Exits with 0 when the map is right.
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const off_t offset = (off_t)5 << 30;
  const int fd = open(argv[1], O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ftruncate(fd, offset + 4096) != 0 || pwrite(fd, "Q", 1, offset) != 1) return 2;
  const char* page = mmap(NULL, 4096, PROT_READ, MAP_SHARED, fd, offset);
  const int right = page != MAP_FAILED && page[0] == 'Q';
  close(fd);
  unlink(argv[1]);
  return right ? 0 : 1;
}

# Run by CPack on each package it has built. cpack gives the three members of
# a .deb (debian-binary, control.tar.gz, data.tar.gz) the modes that its
# temporary files got from the umask, so that two builds under different
# umasks differ there alone. Each member's ar header is set to 100644, the
# mode that dpkg-deb writes. Other packages (a source archive) are left alone.
list(FILTER CPACK_PACKAGE_FILES INCLUDE REGEX "\\.deb$")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE "${package}" package_size)
  set(offset 8)  # after "!<arch>\n"
  while(offset LESS package_size)
    # A header: name 16, time 12, owner 6, group 6, mode 8, size 10, "`\n".
    math(EXPR mode_offset "${offset} + 40")
    math(EXPR size_offset "${offset} + 48")
    file(READ "${package}" member_size OFFSET ${size_offset} LIMIT 10)
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=$2 conv=notrunc status=none"
                            sh "${package}" ${mode_offset}
                    COMMAND_ERROR_IS_FATAL ANY)
    string(STRIP "${member_size}" member_size)
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()

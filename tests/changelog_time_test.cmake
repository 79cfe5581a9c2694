# changelog_time against times worked out by hand (date -d): a zone east and
# one west of Greenwich, a leap day and January (both before a year's March
# 1), a century year that is no leap year; then the project's own changelog,
# which a build without git takes its file times from.
# Usage: cmake -DSOURCE_DIR=... -DWORK_DIR=... -P changelog_time_test.cmake
include(${SOURCE_DIR}/cmake/changelog_time.cmake)
set(cases
  "Tue, 22 Dec 2026 12:00:00 +0000=1797940800"
  "Thu, 29 Feb 2024 23:59:59 +0200=1709243999"
  "Sat, 01 Jan 2000 00:00:00 -0130=946690200"
  "Wed, 31 Jan 1973 05:06:07 +0000=97304767"
  "Mon, 01 Mar 2100 00:00:00 +0000=4107542400")
set(changelog ${WORK_DIR}/changelog_time_test.changelog)
foreach(case IN LISTS cases)
  string(REPLACE "=" ";" case "${case}")
  list(GET case 0 date)
  list(GET case 1 expected)
  file(WRITE ${changelog} "quilmb (2.0.0) unstable; urgency=medium\n\n  * Newer.\n\n"
                          " -- A Sysop <sysop@example.org>  ${date}\n\n"
                          "quilmb (1.0.0) unstable; urgency=medium\n\n  * Older.\n\n"
                          " -- A Sysop <sysop@example.org>  Fri, 01 Jan 2021 00:00:00 +0000\n")
  changelog_time(${changelog} time)
  if(NOT time EQUAL expected)
    message(SEND_ERROR "${date}: ${time}, not ${expected}")
  endif()
endforeach()
file(REMOVE ${changelog})
changelog_time(${SOURCE_DIR}/packaging/changelog.in time)
if(NOT time GREATER 1700000000)
  message(SEND_ERROR "packaging/changelog.in: ${time}")
endif()

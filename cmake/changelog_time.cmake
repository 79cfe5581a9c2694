# changelog_time(CHANGELOG OUT): the time of the last entry of a Debian
# changelog, in seconds since 1970 as SOURCE_DATE_EPOCH counts them, taken
# from its first trailer line (" -- NAME <ADDRESS>  Tue, 22 Dec 2026 12:00:00
# +0000") as Debian's tools take it. A changelog without one is an error.
function(changelog_time changelog out)
  file(STRINGS "${changelog}" trailers REGEX "^ -- ")
  list(GET trailers 0 trailer)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES
     "  [A-Za-z]+, ([0-9]+) ([A-Za-z]+) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${changelog}: no date in its last entry's trailer: ${trailer}")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months "${CMAKE_MATCH_2}" month)
  set(year ${CMAKE_MATCH_3})
  math(EXPR seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  if(month LESS 0)
    message(FATAL_ERROR "${changelog}: no such month in its last entry's trailer: ${trailer}")
  endif()
  # The days since 1970-01-01 of a date of the Gregorian calendar, counted in
  # years that start on March 1, so that a leap day ends its year.
  math(EXPR month "${month} + 1")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR days "${era} * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year} - 719468")
  math(EXPR time "${days} * 86400 + ${seconds} - ${offset}")
  set(${out} ${time} PARENT_SCOPE)
endfunction()

# The explanation table, man/explanations.tsv, made into what uses it: the
# program's rows (generated/rt/explanation_ids.inc and explanation_rows.inc,
# included by src/rt) and the rows of the manual page's DIAGNOSTICS
# (QUILMB_DIAGNOSTICS_ROWS, put into man/quilmb.1.in by cmake/platform_manual.cmake),
# grouped by man/explanation-groups.tsv. A row either file gets wrong stops the
# configure step.
set(explanation_table ${PROJECT_SOURCE_DIR}/man/explanations.tsv)
set(explanation_manual ${PROJECT_SOURCE_DIR}/man/quilmb.1.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${explanation_table})

# The messages of the exit statuses, from the manual page's own EXIT STATUS
# table (".It 53 Ta File not found"), which the documentation test holds to
# the program's.
file(STRINGS ${explanation_manual} exit_rows REGEX "^\\.It [0-9]+ Ta ")
foreach(exit_row IN LISTS exit_rows)
  string(REGEX REPLACE "^\\.It ([0-9]+) Ta (.*)$" "\\1" number "${exit_row}")
  string(REGEX REPLACE "^\\.It ([0-9]+) Ta (.*)$" "\\2" message "${exit_row}")
  set(exit_message_${number} "${message}")
endforeach()
# A warning ends no run: the status stays 0.
set(exit_message_0 "Warning only")

# A line's text as a line of the manual page: \ as \e, each {name} and
# {arg:name} in italics ({what} as "file: action:", {cfgline} as "3 or 4").
function(manual_words text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "{what}" "\\fIfile\\fP: \\fIaction\\fP: " text "${text}")
  string(REPLACE "{cfgline}" "3 or 4" text "${text}")
  string(REGEX REPLACE "{arg:([a-z]+)}" "{\\1}" text "${text}")
  string(REGEX REPLACE "{([a-z]+)}" "\\\\fI\\1\\\\fP" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A text as a string literal of C++.
function(cxx_literal text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

file(STRINGS ${explanation_table} table_lines ENCODING UTF-8)
set(ids "")
set(rows "")
set(names "")
set(tab "\t")
foreach(table_line IN LISTS table_lines)
  if(table_line MATCHES "^#" OR table_line STREQUAL "")
    continue()
  endif()
  if(NOT table_line MATCHES "^([A-Za-z]+)(@windows)?\t([0-9 ]+)\t([^\t]+)\t([^\t]+)$")
    message(FATAL_ERROR "${explanation_table}: not four columns of a name, exit statuses, "
      "a line and the manual's words, each after one tab: ${table_line}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(exits_text "${CMAKE_MATCH_3}")
  string(REPLACE " " ";" exits "${exits_text}")
  set(line "${CMAKE_MATCH_4}")
  set(words "${CMAKE_MATCH_5}")
  # NAME@windows: the Windows build's form of the row NAME above it, for
  # both the program and the manual.
  if(CMAKE_MATCH_2)
    if(NOT name IN_LIST names OR NOT exits_text STREQUAL exits_text_of_${name})
      message(FATAL_ERROR "${explanation_table}: ${name}@windows comes before the row ${name}, "
        "or with other exit statuses")
    endif()
    # A line "-": Windows never gives the row, and its manual leaves it out.
    if(WIN32 AND line STREQUAL "-")
      set(left_out_of_manual_${name} TRUE)
    elseif(WIN32)
      set(line_of_${name} "${line}")
      set(words_of_${name} "${words}")
      set(shell_of_${name} kWindows)
    endif()
    continue()
  endif()
  if(name IN_LIST names)
    message(FATAL_ERROR "${explanation_table}: the row ${name} comes twice")
  endif()
  list(APPEND names ${name})
  foreach(exit IN LISTS exits)
    if(NOT DEFINED exit_message_${exit})
      message(FATAL_ERROR "${explanation_table}: ${name}: exit status ${exit} is not in the "
        "EXIT STATUS table of ${explanation_manual}")
    endif()
  endforeach()
  string(APPEND ids "  k${name},\n")
  set(exits_text_of_${name} "${exits_text}")
  set(line_of_${name} "${line}")
  set(words_of_${name} "${words}")
  # The commands of a row are a POSIX shell's, of its Windows form Windows'.
  set(shell_of_${name} kPosix)
endforeach()
foreach(name IN LISTS names)
  cxx_literal("${name}" name_literal)
  cxx_literal("${exits_text_of_${name}}" exits_literal)
  cxx_literal("${line_of_${name}}" line_literal)
  string(APPEND rows "    {Explanation::k${name}, ${name_literal}, ${exits_literal},\n     ${line_literal},\n     CommandShell::${shell_of_${name}}},\n")
endforeach()

set(generated_notice "// Made by cmake/explanations.cmake from man/explanations.tsv: edit that.\n")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/rt/explanation_ids.inc
  CONTENT "${generated_notice}${ids}" @ONLY)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/rt/explanation_rows.inc
  CONTENT "${generated_notice}${rows}" @ONLY)

# DIAGNOSTICS: a subsection for each group of man/explanation-groups.tsv, by
# what the sysop does about a line, with its lines, each followed by the
# report's messages and exit statuses it comes with, and the manual's words,
# one sentence a line. A group whose every row this platform never gives is
# left out.
include(${CMAKE_CURRENT_LIST_DIR}/explanation_groups.cmake)
set(explanation_groups_file ${PROJECT_SOURCE_DIR}/man/explanation-groups.tsv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${explanation_groups_file})
explanation_groups(${explanation_groups_file} "${names}" group_problems)
if(NOT group_problems STREQUAL "")
  message(FATAL_ERROR "${explanation_groups_file}:\n${group_problems}")
endif()
set(QUILMB_DIAGNOSTICS_ROWS "")
foreach(group IN LISTS explanation_group_ids)
  set(items "")
  foreach(name IN LISTS explanation_group_rows_${group})
    if(left_out_of_manual_${name})
      continue()
    endif()
    manual_words("quilmb: ${line_of_${name}}" line)
    string(APPEND items "\n.It\n${line}\n.Pp")
    string(REPLACE " " ";" exits "${exits_text_of_${name}}")
    list(LENGTH exits exit_count)
    set(exit_index 0)
    foreach(exit IN LISTS exits)
      math(EXPR exit_index "${exit_index} + 1")
      if(exit_index EQUAL exit_count)
        set(after ".")
      else()
        set(after ", or")
      endif()
      string(APPEND items "\n.Sy ${exit_message_${exit}} ,\nexit status ${exit}${after}")
    endforeach()
    # Sentence by sentence, without a list: the words hold semicolons.
    set(rest "${words_of_${name}}")
    while(NOT rest STREQUAL "")
      string(FIND "${rest}" ". " end)
      if(end EQUAL -1)
        set(sentence "${rest}")
        set(rest "")
      else()
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${rest}" 0 ${end} sentence)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${rest}" ${end} -1 rest)
      endif()
      manual_words("${sentence}" sentence)
      string(APPEND items "\n${sentence}")
    endwhile()
  endforeach()
  if(NOT items STREQUAL "")
    string(APPEND QUILMB_DIAGNOSTICS_ROWS
      ".Ss ${explanation_group_title_${group}}\n.Bl -dash${items}\n.El\n")
  endif()
endforeach()
string(STRIP "${QUILMB_DIAGNOSTICS_ROWS}" QUILMB_DIAGNOSTICS_ROWS)

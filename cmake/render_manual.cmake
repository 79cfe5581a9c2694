# Renders the manual page as plain text for the Windows zip: mandoc or groff
# for a terminal of 80 columns, the overstrikes of bold and underlined
# letters taken out, every line ended by CR LF.
#   cmake -DRENDERER=mandoc|groff -DPAGE=quilmb.1 -DOUTPUT=quilmb.txt -P render_manual.cmake
get_filename_component(renderer_name "${RENDERER}" NAME)
if(renderer_name STREQUAL "mandoc")
  set(command "${RENDERER}" -T ascii -O width=78 "${PAGE}")
else()
  # -c: overstrikes, as mandoc writes them, rather than colour sequences.
  set(command "${RENDERER}" -mandoc -Tascii -rLL=78n -P-c "${PAGE}")
endif()
execute_process(COMMAND ${command} OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR text STREQUAL "")
  message(FATAL_ERROR "${renderer_name} could not render ${PAGE}: ${errors}")
endif()
# A letter shown bold is the letter, a backspace and the letter again; one
# underlined is an underscore, a backspace and the letter.
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")

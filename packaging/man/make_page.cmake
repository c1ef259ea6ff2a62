# cmake -DSOURCE=NAME.1.in -DPAGE=NAME.1 [-DPROGRAM=path] -DVERSION=v -P make_page.cmake
# Writes the page: @VERSION@ becomes the suite's version, and a line @HELP@
# becomes what `PROGRAM --help` prints, kept as it is (no filling), with
# the characters troff reads specially escaped.
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE} text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
if(PROGRAM)
  # A sanitizer build's leak report would only add noise to a help text.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${PROGRAM} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help ended with ${status}")
  endif()
  string(REPLACE "\\" "\\e" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(REPLACE "'" "\\(aq" help "${help}")
  string(REPLACE "`" "\\(ga" help "${help}")
  # A line starting with "." would be read as a request.
  string(REGEX REPLACE "(^|\n)\\." "\\1\\\\&." help "${help}")
  string(REGEX REPLACE "\n$" "" help "${help}")
  string(REPLACE "@HELP@" ".nf\n${help}\n.fi" text "${text}")
elseif(text MATCHES "@HELP@")
  message(FATAL_ERROR "${SOURCE} takes the --help text, but no program was given")
endif()
file(WRITE ${PAGE} "${text}")

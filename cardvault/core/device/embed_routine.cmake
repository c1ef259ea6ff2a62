# Turns the assembled serial routine (raw bytes from 0x600 on: the serial
# word's place, then the code from the entry point at 0x604) into a C++
# header, and refuses a routine that does not fit between 0x604 and 0x6FF.
# Arguments: -DINPUT=<binary> -DOUTPUT=<header>
file(SIZE "${INPUT}" size)
if(size LESS 8)
  message(FATAL_ERROR "serial routine: expected a data word and code, found ${size} bytes")
endif()
if(size GREATER 256)
  math(EXPR end "0x600 + ${size} - 1" OUTPUT_FORMAT HEXADECIMAL)
  message(FATAL_ERROR "serial routine: must end by 0x6FF, ends at ${end}")
endif()
file(READ "${INPUT}" hex HEX)
# Skip the data word (8 hex digits): the header holds the code from 0x604.
string(SUBSTRING "${hex}" 8 -1 code)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${code}")
file(WRITE "${OUTPUT}.tmp"
  "// Made at build time from serial_routine.s; do not edit.\n"
  "#pragma once\n#include <cstdint>\n"
  "namespace cardvault::device {\n"
  "inline constexpr uint8_t SERIAL_ROUTINE_CODE[] = {\n    ${bytes}\n};\n"
  "} // namespace cardvault::device\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

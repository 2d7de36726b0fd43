cmake_minimum_required(VERSION 3.25)
# Writes the simple lower-case mapping of every BMP code point from UnicodeData.txt as a C++
# table, so both builds lower-case with the very same data.
# Usage: cmake -DINPUT=UnicodeData.txt -DOUTPUT=lower_table.inc -P GenerateLowerTable.cmake
file(STRINGS "${INPUT}" lines REGEX "^[0-9A-F]+;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[0-9A-F]+;")
set(out "// Generated from UnicodeData.txt: {code unit, simple lower-case mapping}.\n")
set(count 0)
foreach(line IN LISTS lines)
  # The line's ";" fields are a CMake list already; empty fields keep their places.
  list(GET line 0 code)
  list(GET line 13 lower)
  string(LENGTH "${code}" clen)
  string(LENGTH "${lower}" llen)
  if(clen LESS_EQUAL 4 AND llen LESS_EQUAL 4)
    string(APPEND out "{0x${code}, 0x${lower}},\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count LESS 1000)
  message(FATAL_ERROR "lower-case table from ${INPUT} has only ${count} entries")
endif()
file(WRITE "${OUTPUT}.tmp" "${out}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

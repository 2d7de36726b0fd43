# The libFuzzer targets need clang; the Linux build builds them in a tree of their own with clang
# (VELQUIST_FUZZ_ONLY) and runs each for a short while as a test.
find_program(VELQUIST_CLANGXX NAMES clang++ clang++-14)
find_program(VELQUIST_CLANG NAMES clang clang-14)
if(NOT VELQUIST_CLANGXX OR NOT VELQUIST_CLANG)
  message(STATUS "clang not found: fuzz targets are not built")
  return()
endif()

include(ExternalProject)
set(VELQUIST_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(velquist_fuzzers
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${VELQUIST_FUZZ_DIR}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VELQUIST_CLANGXX} -DCMAKE_C_COMPILER=${VELQUIST_CLANG}
             -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUIST_FUZZ_ONLY=ON
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

# velquist_fuzz_run(name seconds): runs the fuzz target `name` for a while as a test. One input may
# take up to a minute: the file-writing targets flush to the disk, which a loaded machine makes slow.
function(velquist_fuzz_run name seconds)
  set(_corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${_corpus})
  set(_seeds ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${name})
  add_test(NAME ${name}
           COMMAND ${VELQUIST_FUZZ_DIR}/tests/fuzz/${name} -max_total_time=${seconds} -rss_limit_mb=2048
                   -timeout=60 ${_corpus} ${_seeds})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

include(${CMAKE_SOURCE_DIR}/tests/fuzz/runs.cmake OPTIONAL)

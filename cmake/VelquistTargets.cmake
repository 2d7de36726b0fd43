# Helpers every folder uses, so warnings, sanitizers and test registration are the same everywhere.

# Every test runs with its home and configuration folder here, so no test reads or writes the
# user's own: CTest reads test-home.cmake before the tests of each folder (velquist_hermetic_tests
# below), whether it runs with a preset or without, from the top of the tree or from a folder.
set(VELQUIST_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${VELQUIST_TEST_HOME}/.config)
file(WRITE ${CMAKE_BINARY_DIR}/test-home.cmake
     "set(ENV{HOME} \"${VELQUIST_TEST_HOME}\")\nset(ENV{XDG_CONFIG_HOME} \"${VELQUIST_TEST_HOME}/.config\")\n")

# Called once at the end of the top folder: every folder's tests get test-home.cmake.
function(velquist_hermetic_tests dir)
  set_property(DIRECTORY ${dir} APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/test-home.cmake)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    velquist_hermetic_tests(${_sub})
  endforeach()
endfunction()

if(WIN32)
  set(VELQUIST_PLATFORM win32)
else()
  set(VELQUIST_PLATFORM linux)
endif()

set(_velquist_sanitize_flags)
if(VELQUIST_SANITIZE)
  set(_velquist_sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()
if(VELQUIST_TSAN)
  set(_velquist_sanitize_flags -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(VELQUIST_FUZZ_ONLY)
  set(_velquist_sanitize_flags -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()

# Our own code: warnings are errors; third-party code never gets these flags.
function(velquist_setup target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter -Wno-missing-field-initializers
                         ${_velquist_sanitize_flags})
  target_link_options(${target} PRIVATE ${_velquist_sanitize_flags})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Members marked VQ_GUARDED_BY are touched only under their mutex (base/mutex.h).
    target_compile_options(${target} PRIVATE -Wthread-safety)
  endif()
  get_target_property(_kind ${target} TYPE)
  if(NOT WIN32 AND _kind STREQUAL "EXECUTABLE")
    # Shared libraries nothing uses are not linked (a test of one folder needs no SOAP runtime).
    target_link_options(${target} PRIVATE -Wl,--as-needed)
  endif()
  if(WIN32)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      # Every .exe runs under Wine without extra DLLs.
      target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    endif()
  endif()
endfunction()

# velquist_library(name SOURCES ... [DEPS ...]): one static library per folder.
function(velquist_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  velquist_setup(${name})
endfunction()

# velquist_test(name SOURCES ... [DEPS ...]): one GoogleTest executable, one CTest entry.
# On the Windows build CTest runs it through the cross-compiling emulator (Wine).
# The fuzz tree builds no tests.
function(velquist_test name)
  if(VELQUIST_FUZZ_ONLY)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  velquist_setup(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "VELQUIST_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELQUIST_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 600)
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

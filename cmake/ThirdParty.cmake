# Where each build finds its outside libraries. The Linux build uses Debian's packages; the
# Windows build compiles what it needs from sources on the machine, never from the host's
# /usr/include directly.

set(VELQUIST_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${VELQUIST_THIRD_PARTY_INCLUDE})

# CLI11 is header-only: a link to its folder alone keeps the rest of /usr/include out.
if(NOT EXISTS ${VELQUIST_THIRD_PARTY_INCLUDE}/CLI)
  file(CREATE_LINK /usr/include/CLI ${VELQUIST_THIRD_PARTY_INCLUDE}/CLI SYMBOLIC)
endif()
add_library(velquist_cli11 INTERFACE)
target_include_directories(velquist_cli11 SYSTEM INTERFACE ${VELQUIST_THIRD_PARTY_INCLUDE})

include(Pugixml)

if(VELQUIST_FUZZ_ONLY)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # googletest defines the GTest:: aliases itself.
  foreach(t gtest gtest_main gmock gmock_main)
    target_link_options(${t} INTERFACE -static -static-libgcc -static-libstdc++)
  endforeach()

  # A private Wine prefix inside the build tree; the fixture below makes it once before any test.
  set(VELQUIST_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  # Wine links the prefix's Desktop and Documents to $HOME: a private home keeps the scans of the
  # tests inside the build tree, whatever the user's own home holds.
  set(CMAKE_CROSSCOMPILING_EMULATOR env HOME=${VELQUIST_TEST_HOME} XDG_CONFIG_HOME=${VELQUIST_TEST_HOME}/.config
      WINEPREFIX=${VELQUIST_WINEPREFIX} WINEDEBUG=-all wine)
  enable_testing()
  add_test(NAME wine_prefix COMMAND env HOME=${VELQUIST_TEST_HOME} ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh
                                    ${VELQUIST_WINEPREFIX})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 600)
else()
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
  # cpp-httplib (Debian ships it compiled): loopback servers in tests and the reference service.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(velquist_httplib INTERFACE)
  target_link_libraries(velquist_httplib INTERFACE PkgConfig::HTTPLIB)
endif()

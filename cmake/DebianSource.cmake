# Sources of Debian packages for builds that cannot link the host's libraries (the Windows
# build). They are fetched into the build tree at configure time, never into the repository.

# velquist_debian_source(<source package> <installed binary package> <result variable>)
# Unpacks the source package into ${CMAKE_BINARY_DIR}/third_party/src/<source package>, in the
# version of the installed binary package, so both builds compile the same release. Sets the
# result variable to the unpacked folder.
function(velquist_debian_source package binary result)
  execute_process(
    COMMAND dpkg-query -W -f=\${source:Version} ${binary}
    OUTPUT_VARIABLE _version OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _rc ERROR_QUIET)
  if(NOT _rc EQUAL 0 OR _version STREQUAL "")
    message(FATAL_ERROR "${binary} is not installed; run scripts/bootstrap.sh")
  endif()
  set(_root ${CMAKE_BINARY_DIR}/third_party)
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-sources.sh ${_root} ${package}=${_version}
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "Fetching the Debian source package ${package} ${_version} failed")
  endif()
  set(${result} ${_root}/src/${package} PARENT_SCOPE)
endfunction()

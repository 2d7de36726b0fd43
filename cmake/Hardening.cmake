# The hardening every target gets, the packaged programs with them.
#   Linux:   the flags of Debian's own packages, as dpkg-buildflags gives them with every hardening
#            feature on (stack protector, _FORTIFY_SOURCE, format checks, PIE, relro and now). The
#            build type keeps choosing optimisation and debug information, and the build path stays
#            in the debug information (the packaged programs carry none).
#   Windows: what MinGW-w64 has of the same: the stack protector (with its library, libssp,
#            linked statically), _FORTIFY_SOURCE for the functions its headers fortify (string.h,
#            stdio.h, io.h; the wide-character ones are not), address randomisation with high
#            entropy and no execution of data. PE has no counterpart of relro and now, and GCC 12
#            has no control-flow guard for Windows.
# Sanitizer and fuzzer trees get none of it: their runtimes do their own checking.
include_guard(GLOBAL)

if(VELQUIST_SANITIZE OR VELQUIST_TSAN OR VELQUIST_FUZZ_ONLY)
  return()
endif()

# _FORTIFY_SOURCE needs optimisation: glibc and MinGW warn (an error with -Werror) without it.
set(_vq_fortify_configs $<NOT:$<CONFIG:Debug>>)

if(WIN32)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong>
                      $<$<AND:$<COMPILE_LANGUAGE:C,CXX>,${_vq_fortify_configs}>:-D_FORTIFY_SOURCE=2>)
  add_link_options(-fstack-protector-strong -Wl,--dynamicbase,--nxcompat,--high-entropy-va)
  return()
endif()

# Position-independent executables whatever the compiler's default.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
find_program(VELQUIST_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
set(_vq_options "hardening=+all reproducible=-fixfilepath,-fixdebugpath")
foreach(_kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${_vq_options}"
                          ${VELQUIST_DPKG_BUILDFLAGS} --get ${_kind}
                  OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(_flags UNIX_COMMAND "${_flags}")
  set(_vq_${_kind})
  foreach(_flag IN LISTS _flags)
    # Optimisation and debug information are the build type's.
    if(NOT _flag MATCHES "^-(O.*|g)$")
      list(APPEND _vq_${_kind} ${_flag})
    endif()
  endforeach()
endforeach()
foreach(_flag IN LISTS _vq_CPPFLAGS _vq_CXXFLAGS)
  if(_flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options($<$<AND:$<COMPILE_LANGUAGE:C,CXX>,${_vq_fortify_configs}>:${_flag}>)
  else()
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:${_flag}>)
  endif()
endforeach()
add_link_options(${_vq_LDFLAGS})
set(VELQUIST_HARDENING_FLAGS ${_vq_CPPFLAGS} ${_vq_CXXFLAGS} ${_vq_LDFLAGS})
message(STATUS "Hardening from dpkg-buildflags: ${VELQUIST_HARDENING_FLAGS}")

# velquist autostart on, status, off, status: each step's output must match, and the log-on
# start is off again at the end (the test prefix is shared).
#   cmake -DPROGRAM=... [-DEMULATOR=env|X=1|wine] -P autostart_sequence.cmake
string(REPLACE "|" ";" _emulator "${EMULATOR}")
foreach(_step "on|^Log-on start: on" "status|^Log-on start: on" "off|^Log-on start: off" "status|^Log-on start: off\r?\n$")
  string(REPLACE "|" ";" _parts "${_step}")
  list(GET _parts 0 _action)
  list(GET _parts 1 _expected)
  execute_process(COMMAND ${_emulator} ${PROGRAM} autostart ${_action}
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0 OR NOT _out MATCHES "${_expected}")
    execute_process(COMMAND ${_emulator} ${PROGRAM} autostart off OUTPUT_QUIET ERROR_QUIET)
    message(FATAL_ERROR "autostart ${_action}: exit status ${_rc}: ${_out}${_err}")
  endif()
  message(STATUS "autostart ${_action}: ${_out}")
endforeach()

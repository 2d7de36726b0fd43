# velquist autostart on, status, off, status: each step's output must match, and the log-on
# start is off again at the end (the test prefix is shared). With WINDOWS, a scheduler that
# refuses the log-on task (Wine has no log-on trigger) must say so, and the old Run entry counts
# as on until `off` removes it.
#   cmake -DPROGRAM=... [-DEMULATOR=env|X=1|wine] [-DWINDOWS=1] -P autostart_sequence.cmake
string(REPLACE "|" ";" _emulator "${EMULATOR}")

function(step action expected)
  execute_process(COMMAND ${_emulator} ${PROGRAM} autostart ${action}
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(WINDOWS AND action STREQUAL "on" AND _rc EQUAL 1 AND _err MATCHES "the log-on start could not be made")
    message(STATUS "autostart on: this Task Scheduler refuses the log-on task: ${_err}")
    return()
  endif()
  if(NOT _rc EQUAL 0 OR NOT _out MATCHES "${expected}")
    execute_process(COMMAND ${_emulator} ${PROGRAM} autostart off OUTPUT_QUIET ERROR_QUIET)
    message(FATAL_ERROR "autostart ${action}: exit status ${_rc}: ${_out}${_err}")
  endif()
  message(STATUS "autostart ${action}: ${_out}")
endfunction()

step(on "^Log-on start: on")
step(off "^Log-on start: off")
step(status "^Log-on start: off\r?\n$")
if(WINDOWS)
  execute_process(COMMAND ${_emulator} reg add "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run" /v "Vel Quist"
                          /t REG_SZ /d "\"C:\\Program Files\\Velquist\\Vel Quist.exe\" -autorun" /f /reg:64
                  RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "the Run entry could not be written")
  endif()
  step(status "^Log-on start: on")
  step(off "^Log-on start: off")
  step(status "^Log-on start: off\r?\n$")
else()
  step(on "^Log-on start: on\n  .*Vel Quist.desktop runs ")
  step(status "^Log-on start: on")
  step(off "^Log-on start: off")
endif()

# Runs PROGRAM (after EMULATOR, "|"-separated, when cross-compiled) with INPUT as its standard
# input and ARGS ("|"-separated), prints what it wrote and fails when it fails.
#   cmake -DPROGRAM=... -DINPUT=... [-DARGS=a|b] [-DEMULATOR=env|X=1|wine] -P run_with_input.cmake
string(REPLACE "|" ";" _emulator "${EMULATOR}")
string(REPLACE "|" ";" _args "${ARGS}")
execute_process(COMMAND ${_emulator} ${PROGRAM} ${_args}
                INPUT_FILE ${INPUT} OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
message(STATUS "output:\n${_out}")
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "exit status ${_rc}: ${_err}")
endif()

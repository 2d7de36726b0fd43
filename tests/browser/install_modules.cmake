# cmake -DNPM=... -DDIR=... -P install_modules.cmake
# Installs the page driver's npm packages (npm ci) into DIR, unless the lock file is the one
# already installed there.
set(_stamp ${DIR}/node_modules/.velquist-installed-lock)
if(EXISTS ${_stamp})
  file(READ ${_stamp} _installed)
  file(READ ${DIR}/package-lock.json _wanted)
  if(_installed STREQUAL _wanted)
    return()
  endif()
endif()
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error WORKING_DIRECTORY ${DIR} RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "npm ci in ${DIR} failed (${_result})")
endif()
file(COPY_FILE ${DIR}/package-lock.json ${_stamp})

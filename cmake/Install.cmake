# What an installed Velquist holds, and the targets that make its packages:
#   Windows: one program folder (the executables with data\, lang\ and skins\ beside them, where
#            they look for their files, and the licence); `package_installer` wraps it in a setup
#            program (NSIS).
#   Linux:   bin/velquist with its files in share/velquist, and bin/velquist-service with its
#            data in share/velquist-service (each looks for them relative to its own folder);
#            `package_deb` makes the Debian packages velquist and velquist-service. What the
#            install component "velquist-service" holds is that package's; everything else
#            installed is the client's.
# The packages go to VELQUIST_PACKAGE_DIR; packaging/ tests them.
include_guard(GLOBAL)

set(VELQUIST_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packages CACHE PATH "Folder that receives the packages")
set(_vq_resources ${PROJECT_SOURCE_DIR}/resources)
set(_vq_packaging ${PROJECT_SOURCE_DIR}/packaging)
# Where the packages send a user for more: the uninstall entry's links, the Debian Homepage.
set(VELQUIST_HOMEPAGE "https://tessevant.example/velquist/" CACHE STRING "The product's web page")
set(VELQUIST_HELP_URL "https://tessevant.example/velquist/help/" CACHE STRING "The product's help page")
set(_vq_links VELQUIST_HOMEPAGE=${VELQUIST_HOMEPAGE} VELQUIST_HELP_URL=${VELQUIST_HELP_URL})

if(WIN32)
  # The GUI program is the one the Start Menu and the uninstall entry point at; a build without
  # it installs the console program in its place.
  set(VELQUIST_PROGRAMS velquist)
  set(VELQUIST_MAIN_EXE velquist.exe)
  if(TARGET velquist_app)
    list(APPEND VELQUIST_PROGRAMS velquist_app)
    set(VELQUIST_MAIN_EXE "$<TARGET_FILE_NAME:velquist_app>")
    # Every installed executable carries the package version: give the GUI program ours unless
    # its own resources already hold one.
    get_target_property(_sources velquist_app SOURCES)
    get_target_property(_dir velquist_app SOURCE_DIR)
    set(_has_version FALSE)
    foreach(_source IN LISTS _sources)
      if(_source MATCHES "\\.rc$")
        cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_dir})
        if(EXISTS ${_source})
          file(STRINGS ${_source} _lines REGEX "VERSIONINFO")
          if(_lines)
            set(_has_version TRUE)
          endif()
        endif()
      endif()
    endforeach()
    if(NOT _has_version)
      velquist_version_resource(velquist_app DESCRIPTION "Vel Quist")
    endif()
  endif()

  install(TARGETS ${VELQUIST_PROGRAMS} RUNTIME DESTINATION .)
  foreach(folder data lang skins)
    if(IS_DIRECTORY ${_vq_resources}/${folder})
      install(DIRECTORY ${_vq_resources}/${folder} DESTINATION .)
    endif()
  endforeach()

  # The licence and the notices of what the executables hold, with Windows line ends.
  foreach(_notice LICENSE packaging/debian/copyright)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${_notice})
    file(READ ${PROJECT_SOURCE_DIR}/${_notice} _text)
    string(REPLACE "\n" "\r\n" _text "${_text}")
    cmake_path(GET _notice FILENAME _name)
    string(TOUPPER ${_name} _name)
    file(WRITE ${CMAKE_BINARY_DIR}/notices/${_name}.new "${_text}")
    file(COPY_FILE ${CMAKE_BINARY_DIR}/notices/${_name}.new ${CMAKE_BINARY_DIR}/notices/${_name}.txt ONLY_IF_DIFFERENT)
    install(FILES ${CMAKE_BINARY_DIR}/notices/${_name}.txt DESTINATION .)
  endforeach()

  find_program(VELQUIST_MAKENSIS makensis REQUIRED)
  # make-installer.sh BUILD_DIR OUTPUT VERSION MAIN_EXE
  set(VELQUIST_MAKE_INSTALLER ${CMAKE_COMMAND} -E env ${_vq_links}
      bash ${_vq_packaging}/windows/make-installer.sh ${CMAKE_BINARY_DIR})
  set(VELQUIST_INSTALLER_NAME velquist-${PROJECT_VERSION}-setup.exe)
  add_custom_target(package_installer
    COMMAND ${VELQUIST_MAKE_INSTALLER} ${VELQUIST_PACKAGE_DIR}/${VELQUIST_INSTALLER_NAME}
            ${PROJECT_VERSION} ${VELQUIST_MAIN_EXE}
    COMMENT "Making the installer ${VELQUIST_INSTALLER_NAME}" VERBATIM)
  add_dependencies(package_installer ${VELQUIST_PROGRAMS})
else()
  # ResourceFolder() looks for share/velquist, the service for share/velquist-service, beside
  # the bin folder.
  install(TARGETS velquist RUNTIME DESTINATION bin)
  install(DIRECTORY ${_vq_resources}/data ${_vq_resources}/lang DESTINATION share/velquist)
  install(TARGETS velquist-service RUNTIME DESTINATION bin COMPONENT velquist-service)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/update-service/data/ DESTINATION share/velquist-service
          COMPONENT velquist-service)

  # The Debian packages: make-deb.sh stages this install under /usr, adds man pages made from the
  # installed programs' --help, documentation and the control data. Sanitizer builds package nothing.
  if(NOT VELQUIST_SANITIZE AND NOT VELQUIST_TSAN)
    # make-deb.sh BUILD_DIR OUTPUT_DIR VERSION
    set(VELQUIST_MAKE_DEB ${CMAKE_COMMAND} -E env ${_vq_links}
        bash ${_vq_packaging}/debian/make-deb.sh ${CMAKE_BINARY_DIR})
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE VELQUIST_DEB_ARCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(VELQUIST_DEB_NAMES velquist_${PROJECT_VERSION}_${VELQUIST_DEB_ARCH}.deb
                           velquist-service_${PROJECT_VERSION}_${VELQUIST_DEB_ARCH}.deb)
    add_custom_target(package_deb
      COMMAND ${VELQUIST_MAKE_DEB} ${VELQUIST_PACKAGE_DIR} ${PROJECT_VERSION}
      COMMENT "Making the Debian packages ${VELQUIST_DEB_NAMES}" VERBATIM)
    add_dependencies(package_deb velquist velquist-service)
  endif()
endif()

add_subdirectory(${_vq_packaging} ${CMAKE_BINARY_DIR}/packaging)

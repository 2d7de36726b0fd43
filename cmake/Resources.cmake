# velquist_copy_resources(<target> <folder>...)
# Copies resources/<folder> (data, lang, skins, ...) beside the target's executable at build
# time and keeps the copies current, so a program or a test run from the build tree finds its
# resources where it looks for them: in its own folder.
include_guard(GLOBAL)

function(velquist_copy_resources target)
  get_target_property(_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT _dir)
    get_target_property(_dir ${target} BINARY_DIR)
  endif()
  set(_root ${CMAKE_SOURCE_DIR}/resources)
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${_root}/${folder})
      message(FATAL_ERROR "velquist_copy_resources: no folder resources/${folder}")
    endif()
    # Targets that share an output folder share one copy step.
    string(MAKE_C_IDENTIFIER "${_dir}/${folder}" _id)
    string(MD5 _id "${_id}")
    set(_step velquist_resources_${folder}_${_id})
    if(NOT TARGET ${_step})
      file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE ${_root} ${_root}/${folder}/*)
      set(_outputs)
      foreach(f IN LISTS _files)
        add_custom_command(OUTPUT ${_dir}/${f}
                           COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_root}/${f} ${_dir}/${f}
                           DEPENDS ${_root}/${f}
                           COMMENT "Copying resources/${f}" VERBATIM)
        list(APPEND _outputs ${_dir}/${f})
      endforeach()
      add_custom_target(${_step} DEPENDS ${_outputs})
    endif()
    add_dependencies(${target} ${_step})
  endforeach()
endfunction()

# The engine half never links Qt: every target listed in NORV_ENGINE_TARGETS is checked here,
# after all folders are configured, and the configure step fails when one names a Qt6 target.
get_property(_engine GLOBAL PROPERTY NORV_ENGINE_TARGETS)
foreach(t IN LISTS _engine)
  get_target_property(_libs ${t} LINK_LIBRARIES)
  get_target_property(_ilibs ${t} INTERFACE_LINK_LIBRARIES)
  foreach(l IN LISTS _libs _ilibs)
    if(l MATCHES "^Qt6::")
      message(FATAL_ERROR "engine target ${t} links ${l}; the engine must stay free of Qt")
    endif()
  endforeach()
endforeach()

# The layers point one way (cmake/NorvLayers.cmake): no source of a layer includes a folder above
# its own, and no target of a layer links a target of a higher layer. Both checks fail the
# configure step; the include check runs again at build time (norv_layer_check) whenever a
# checked source changes.
include(NorvLayers)

norv_layer_include_violations(${PROJECT_SOURCE_DIR} _bad_includes)
if(_bad_includes)
  list(JOIN _bad_includes "\n  " _text)
  message(FATAL_ERROR "files include a folder above their own layer (see ARCHITECTURE.md):\n  ${_text}")
endif()

# Every target defined under a directory, at any depth.
function(norv_targets_below dir out)
  get_property(t DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s IN LISTS subs)
    norv_targets_below(${s} more)
    list(APPEND t ${more})
  endforeach()
  set(${out} ${t} PARENT_SCOPE)
endfunction()

norv_targets_below(${PROJECT_SOURCE_DIR} _all_targets)
set(_bad_links "")
foreach(t IN LISTS _all_targets)
  get_target_property(_dir ${t} SOURCE_DIR)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_dir})
  norv_layer_of("${_rel}" _own)
  if(_own LESS 0)
    continue()
  endif()
  get_target_property(_type ${t} TYPE)
  set(_libs "")
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_libs ${t} LINK_LIBRARIES)
  endif()
  get_target_property(_ilibs ${t} INTERFACE_LINK_LIBRARIES)
  foreach(l IN LISTS _libs _ilibs)
    if(l MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(l ${CMAKE_MATCH_1})
    endif()
    if(NOT l OR NOT TARGET ${l})
      continue()
    endif()
    get_target_property(_real ${l} ALIASED_TARGET)
    if(NOT _real)
      set(_real ${l})
    endif()
    get_target_property(_imported ${_real} IMPORTED)
    if(_imported)
      continue()
    endif()
    get_target_property(_ldir ${_real} SOURCE_DIR)
    file(RELATIVE_PATH _lrel ${PROJECT_SOURCE_DIR} ${_ldir})
    norv_layer_of("${_lrel}" _theirs)
    if(_theirs GREATER _own AND NOT "${t}|${_real}" IN_LIST NORV_LAYER_LINK_EXCEPTIONS)
      list(APPEND _bad_links "${t} (${_rel}) links ${l} (${_lrel})")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _bad_links)
if(_bad_links)
  list(JOIN _bad_links "\n  " _text)
  message(FATAL_ERROR "targets link a target above their own layer (see ARCHITECTURE.md):\n  ${_text}")
endif()

file(GLOB_RECURSE _layer_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.h
     ${PROJECT_SOURCE_DIR}/platform/*.cpp ${PROJECT_SOURCE_DIR}/vantor3/*.h ${PROJECT_SOURCE_DIR}/vantor3/*.cpp)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/norv_layer_check.stamp
  COMMAND ${CMAKE_COMMAND} -DNORV_SOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DNORV_STAMP=${CMAKE_BINARY_DIR}/norv_layer_check.stamp -P ${PROJECT_SOURCE_DIR}/cmake/NorvLayerScan.cmake
  DEPENDS ${_layer_sources} ${PROJECT_SOURCE_DIR}/cmake/NorvLayerScan.cmake ${PROJECT_SOURCE_DIR}/cmake/NorvLayers.cmake
  COMMENT "Checking that no layer includes a folder above its own"
  VERBATIM)
add_custom_target(norv_layer_check ALL DEPENDS ${CMAKE_BINARY_DIR}/norv_layer_check.stamp)

# Build-time include check of the layers (cmake -P): run by the norv_layer_check target whenever
# a source of a checked layer changes, so an include of a higher folder fails the build even
# when nothing makes CMake configure again. Takes NORV_SOURCE_DIR and NORV_STAMP.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/NorvLayers.cmake)
norv_layer_include_violations(${NORV_SOURCE_DIR} bad)
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "files include a folder above their own layer (see ARCHITECTURE.md):\n  ${text}")
endif()
file(WRITE ${NORV_STAMP} "layers checked\n")

# norv_engine_library(name alias sources...): a static library of the engine half, registered
# for the Qt check. The alias is norv::<alias>.
function(norv_engine_library name alias)
  add_library(${name} STATIC ${ARGN})
  add_library(norv::${alias} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY NORV_ENGINE_TARGETS ${name})
endfunction()

# norv_test(name SOURCES ... LIBS ...): one GoogleTest program, its cases registered with CTest.
# Files a test writes go to a folder of its own (tests/support/temp_dir.h).
function(norv_test name)
  cmake_parse_arguments(T "OWN_SCREEN" "" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(T_OWN_SCREEN)
    norv_own_screen(${name})
  endif()
  # A case that hangs is stopped after the same 300 s as scripts/test gives every test: the
  # frame road tests take a few times their own time on a machine that runs all of them at once.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Runs a test program's cases (and its listing at build time) each on a virtual X server of its
# own (tests/support/own_x_server.sh), for programs whose cases show windows and depend on what
# the screen shows or on paints arriving in time: parallel cases then cannot take each other's
# drops or slow each other's screen.
function(norv_own_screen target)
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/own_x_server.sh)
endfunction()

function(norv_bench name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

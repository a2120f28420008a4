# The fuzz targets of tests/fuzz and the sanitizers they run under.
#
#   NORV_BUILD_FUZZ   adds tests/fuzz also when the other tests are not built (a small tree
#                     with only the readers' libraries and the fuzz targets).
#   NORV_LIBFUZZER    builds each target with clang's libFuzzer (-fsanitize=fuzzer) instead of
#                     the plain corpus replayer; every object gets the fuzzer's coverage.
#   NORV_UBSAN        UndefinedBehaviorSanitizer alone, stopping at the first report
#                     (-fno-sanitize-recover), float-to-int overflow included: the tree in which
#                     scripts/test replays the corpora.
option(NORV_BUILD_FUZZ "Build the fuzz targets even without the other tests" OFF)
option(NORV_LIBFUZZER "Build the fuzz targets with clang's libFuzzer" OFF)
option(NORV_UBSAN "Build with UndefinedBehaviorSanitizer that stops at the first report" OFF)

if(NORV_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "NORV_LIBFUZZER needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # clang links the sanitizer and coverage runtimes into executables only: a shared library of
  # this build leaves their symbols to the program that loads it, so its own no-undefined rule
  # is lifted at the end of its link line.
  set(CMAKE_CXX_CREATE_SHARED_LIBRARY "${CMAKE_CXX_CREATE_SHARED_LIBRARY} -Wl,-z,undefs")
endif()
if(NORV_UBSAN)
  if(NORV_SANITIZE OR NORV_TSAN)
    message(FATAL_ERROR "NORV_UBSAN cannot be combined with NORV_SANITIZE or NORV_TSAN")
  endif()
  add_compile_options(-fsanitize=undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=undefined,float-cast-overflow -fno-sanitize-recover=all)
endif()

# The edition of this build: the edition flags (letters B to M, at most one of K, L and M) that
# the application uses unless an "edition.ini" beside the program selects others. The default
# is the three-wavelength photometry system with tracking and behaviour features.
set(NORV_EDITION "BCL" CACHE STRING "Edition flags compiled into the application (letters B to M)")

string(TOUPPER "${NORV_EDITION}" _norv_edition)
string(REPLACE " " "" _norv_edition "${_norv_edition}")
if(NOT _norv_edition MATCHES "^[B-M]*$")
  message(FATAL_ERROR "NORV_EDITION='${NORV_EDITION}': only the letters B to M are edition flags")
endif()
set(_norv_photometry 0)
foreach(_letter K L M)
  string(FIND "${_norv_edition}" "${_letter}" _pos)
  if(NOT _pos EQUAL -1)
    math(EXPR _norv_photometry "${_norv_photometry} + 1")
  endif()
endforeach()
if(_norv_photometry GREATER 1)
  message(FATAL_ERROR "NORV_EDITION='${NORV_EDITION}': at most one of K, L and M may be set")
endif()

set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/edition.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS "NORV_EDITION_FLAGS=\"${_norv_edition}\"")

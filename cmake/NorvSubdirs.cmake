# norv_add_subfolders(): adds every folder below the current one that has a CMakeLists.txt, at
# any depth, so a new folder joins the build by having one. Folders nested in one that is added
# are left to it.
function(norv_add_subfolders)
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT lists)
  set(added "")
  foreach(l IN LISTS lists)
    get_filename_component(d ${l} DIRECTORY)
    set(inside FALSE)
    foreach(a IN LISTS added)
      string(FIND "${d}/" "${a}/" pos)
      if(pos EQUAL 0)
        set(inside TRUE)
      endif()
    endforeach()
    if(NOT inside)
      add_subdirectory(${d})
      list(APPEND added ${d})
    endif()
  endforeach()
endfunction()

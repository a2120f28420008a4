# The layers of the application, bottom to top (ARCHITECTURE.md): a folder may include and link
# only folders below it or at its own level. platform/* is the bottom; folders outside the list
# (norvui, norvclient, zembrin, tools, tests, bench) are not checked here.
#
# Used by NorvEngineCheck.cmake at configure time and by NorvLayerScan.cmake in script mode at
# build time, so both read the same list.
set(NORV_LAYER_RANKS
  platform=0
  core=1
  formats=2
  model=3
  devices=4
  recording=5
  processing=6
  settings=7
  experiments=8
  shell=9
  display=9
  panes=10
  mainframe=11)

# Named exceptions to the include rule, each "<file relative to the source root>|<folder it may
# include>", with the reason beside it. Keep this list short: an entry here is a known fault of
# the layering waiting for its redesign, not a permission.
set(NORV_LAYER_INCLUDE_EXCEPTIONS
  # The application core's message-box seam (IAppPrompts, vantor3/core/vantorapp.h) bridged onto
  # the UI kit's prompts. Header-only and included only by the main frame's application object
  # and its test; it belongs in the UI half above core, and moves there when that file is next
  # reworked.
  "platform/ui/appprompts.h|vantor3/core")

# Named exceptions to the link rule, each "<target>|<target it may link>". None today.
set(NORV_LAYER_LINK_EXCEPTIONS)

# norv_layer_of(<path relative to the source root> <out-var>): the rank of the layer a path lies
# in, or -1 outside the checked layers.
function(norv_layer_of path out)
  set(rank -1)
  if(path MATCHES "^platform(/|$)")
    set(rank 0)
  elseif(path MATCHES "^vantor3/([A-Za-z0-9_]+)(/|$)")
    set(folder ${CMAKE_MATCH_1})
    foreach(entry IN LISTS NORV_LAYER_RANKS)
      string(REPLACE "=" ";" pair ${entry})
      list(GET pair 0 name)
      list(GET pair 1 value)
      if(name STREQUAL folder)
        set(rank ${value})
      endif()
    endforeach()
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# norv_layer_include_violations(<source root> <out-var>): every include of a folder above the
# including file's own layer in the sources of the checked layers, one "file:line: text" per
# entry; the named exceptions are left out.
function(norv_layer_include_violations root out)
  set(found "")
  file(GLOB_RECURSE files RELATIVE ${root} LIST_DIRECTORIES false
       ${root}/platform/*.h ${root}/platform/*.cpp ${root}/vantor3/*.h ${root}/vantor3/*.cpp)
  list(SORT files)
  foreach(f IN LISTS files)
    norv_layer_of(${f} own)
    if(own LESS 0)
      continue()
    endif()
    file(STRINGS ${root}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](vantor3|platform)/")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "include[ \t]*[\"<]((vantor3/[A-Za-z0-9_]+)|platform)/")
        continue()
      endif()
      set(folder ${CMAKE_MATCH_1})
      norv_layer_of(${folder} theirs)
      if(theirs GREATER own AND NOT "${f}|${folder}" IN_LIST NORV_LAYER_INCLUDE_EXCEPTIONS)
        string(STRIP "${line}" text)
        list(APPEND found "${f}: ${text}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

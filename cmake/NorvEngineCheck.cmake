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

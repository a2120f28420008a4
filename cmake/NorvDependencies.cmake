# Finds the Debian packages the build uses and wraps them in norv:: imported targets.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# OpenCV module packages ship neither CMake nor pkg-config files: find headers and libraries
# by hand. The headers go in as SYSTEM so their C++20 warnings stay out of our build.
find_path(NORV_OPENCV_INCLUDE opencv2/core.hpp PATHS /usr/include/opencv4 REQUIRED)
foreach(mod core imgproc calib3d)
  find_library(NORV_OPENCV_${mod} NAMES opencv_${mod} REQUIRED)
  add_library(norv::opencv_${mod} UNKNOWN IMPORTED)
  set_target_properties(norv::opencv_${mod} PROPERTIES
    IMPORTED_LOCATION ${NORV_OPENCV_${mod}}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${NORV_OPENCV_INCLUDE}
    INTERFACE_INCLUDE_DIRECTORIES ${NORV_OPENCV_INCLUDE})
endforeach()
set_property(TARGET norv::opencv_imgproc APPEND PROPERTY INTERFACE_LINK_LIBRARIES norv::opencv_core)
set_property(TARGET norv::opencv_calib3d APPEND PROPERTY INTERFACE_LINK_LIBRARIES norv::opencv_imgproc)

pkg_check_modules(NORV_FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale)
add_library(norv::ffmpeg ALIAS PkgConfig::NORV_FFMPEG)
pkg_check_modules(NORV_LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
add_library(norv::libusb ALIAS PkgConfig::NORV_LIBUSB)

find_path(NORV_CLIPPER_INCLUDE clipper.hpp PATH_SUFFIXES polyclipping REQUIRED)
find_library(NORV_CLIPPER_LIB NAMES polyclipping REQUIRED)
add_library(norv::clipper UNKNOWN IMPORTED)
set_target_properties(norv::clipper PROPERTIES IMPORTED_LOCATION ${NORV_CLIPPER_LIB}
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${NORV_CLIPPER_INCLUDE}
  INTERFACE_INCLUDE_DIRECTORIES ${NORV_CLIPPER_INCLUDE})

find_package(pugixml REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Test)

if(NORV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(NORV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

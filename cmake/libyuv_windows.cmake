# libyuv for the Windows build, from Debian's own source package of the version the Linux build
# links (./dev.sh windows fetches it), built static.
set(QUINTORA_LIBYUV_SOURCE "${CMAKE_BINARY_DIR}/libyuv-source" CACHE PATH
    "libyuv sources (apt-get source libyuv)")
if(NOT EXISTS "${QUINTORA_LIBYUV_SOURCE}/source/scale_argb.cc")
  message(FATAL_ERROR "No libyuv sources in ${QUINTORA_LIBYUV_SOURCE}: run ./dev.sh windows")
endif()
if(NOT TARGET libyuv)
  # The JPEG files need libjpeg, which the stream does not use.
  file(GLOB libyuv_sources ${QUINTORA_LIBYUV_SOURCE}/source/*.cc)
  list(FILTER libyuv_sources EXCLUDE REGEX "(jpeg|mjpeg_)")
  add_library(libyuv STATIC ${libyuv_sources})
  target_include_directories(libyuv SYSTEM PUBLIC ${QUINTORA_LIBYUV_SOURCE}/include)
  target_compile_options(libyuv PRIVATE -w)  # its code, its warnings
endif()

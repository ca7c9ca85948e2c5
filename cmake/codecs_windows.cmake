# x264, libavcodec and libopus for the Windows build: static libraries that `./dev.sh windows` cross-builds
# from Debian's sources of the versions the Linux build links. They take the names the Linux
# build gets from pkg-config, so netplay_stream links them the same way.
set(QUINTORA_CODECS "${CMAKE_BINARY_DIR}/codecs" CACHE PATH
    "x264, libavcodec and libopus cross-built for Windows (./dev.sh windows)")
foreach(lib x264 avcodec avutil opus)
  if(NOT EXISTS "${QUINTORA_CODECS}/lib/lib${lib}.a")
    message(FATAL_ERROR "No lib${lib}.a in ${QUINTORA_CODECS}/lib: run ./dev.sh windows")
  endif()
endforeach()
add_library(PkgConfig::X264 INTERFACE IMPORTED)
set_target_properties(PkgConfig::X264 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QUINTORA_CODECS}/include"
  INTERFACE_LINK_LIBRARIES "${QUINTORA_CODECS}/lib/libx264.a")
add_library(PkgConfig::LIBAV INTERFACE IMPORTED)
set_target_properties(PkgConfig::LIBAV PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QUINTORA_CODECS}/include"
  INTERFACE_LINK_LIBRARIES
    "${QUINTORA_CODECS}/lib/libavcodec.a;${QUINTORA_CODECS}/lib/libavutil.a;bcrypt")
add_library(PkgConfig::OPUS INTERFACE IMPORTED)
set_target_properties(PkgConfig::OPUS PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QUINTORA_CODECS}/include/opus"
  INTERFACE_LINK_LIBRARIES "${QUINTORA_CODECS}/lib/libopus.a")

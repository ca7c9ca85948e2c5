# Dear ImGui for the Windows build, from Debian's own source package of the version the Linux
# build uses (`./dev.sh windows` unpacks it), with its Win32 and Direct3D 9 backends. It takes
# the name the Linux build gets from pkg-config, so the libraries link it the same way.
set(QUINTORA_IMGUI_SOURCE "${CMAKE_BINARY_DIR}/imgui-source" CACHE PATH
    "Dear ImGui sources (apt-get source imgui)")
if(NOT EXISTS "${QUINTORA_IMGUI_SOURCE}/imgui.cpp")
  message(FATAL_ERROR "No Dear ImGui sources in ${QUINTORA_IMGUI_SOURCE}: run ./dev.sh windows")
endif()
set(imgui ${QUINTORA_IMGUI_SOURCE})
add_library(imgui_windows STATIC ${imgui}/imgui.cpp ${imgui}/imgui_draw.cpp
  ${imgui}/imgui_tables.cpp ${imgui}/imgui_widgets.cpp ${imgui}/backends/imgui_impl_win32.cpp
  ${imgui}/backends/imgui_impl_dx9.cpp)
# The same include layout as Debian's package: <imgui.h> and <backends/...>.
target_include_directories(imgui_windows SYSTEM PUBLIC ${imgui})
target_link_libraries(imgui_windows PUBLIC d3d9 dwmapi gdi32 imm32)
target_compile_options(imgui_windows PRIVATE -w)  # its code, its warnings
add_library(PkgConfig::IMGUI ALIAS imgui_windows)

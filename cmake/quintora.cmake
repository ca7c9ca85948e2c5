# Shared build rules: warnings, sanitizers, and libraries made from the files of one folder.

set(QUINTORA_WARNINGS -Wall -Wextra -Werror)

if(QUINTORA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(QUINTORA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Files for one OS only, picked by name like the files under platform/<os>/.
set(QUINTORA_WINDOWS_ONLY "(_win32|_windows|_mf|_xaudio2|_xinput|_d3d9)\\.cpp$")
set(QUINTORA_POSIX_ONLY "(_sdl|_linux|_gl3|_posix)\\.cpp$")

# The .cpp files of a folder that belong to this OS's build.
function(quintora_sources out dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(kept)
  foreach(f IN LISTS found)
    if(WIN32 AND f MATCHES "${QUINTORA_POSIX_ONLY}")
      continue()
    endif()
    if(NOT WIN32 AND f MATCHES "${QUINTORA_WINDOWS_ONLY}")
      continue()
    endif()
    list(APPEND kept ${f})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

function(quintora_warnings target)
  target_compile_options(${target} PRIVATE ${QUINTORA_WARNINGS})
endfunction()

# quintora_library(name DIRS dir... DEPS lib...): a static library of the folders' sources.
function(quintora_library name)
  cmake_parse_arguments(Q "" "" "DIRS;DEPS" ${ARGN})
  set(all)
  foreach(d IN LISTS Q_DIRS)
    quintora_sources(s ${d})
    list(APPEND all ${s})
  endforeach()
  if(NOT all)
    # A folder whose files are still to come: keep the name usable.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Q_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${all})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Q_DEPS})
  quintora_warnings(${name})
endfunction()

# quintora_test(name SOURCES file... DEPS lib... LABELS label...): one GoogleTest program,
# its cases registered with ctest one by one. Labels: "threaded" also runs under TSan,
# "e2e" (real processes, windows, namespaces) runs in the normal build only.
# OWN_NETWORK: under Wine, every run goes into a network namespace of its own (cmake/wine_run.sh),
# for the cases that a Linux run puts there itself.
function(quintora_test name)
  cmake_parse_arguments(Q "OWN_NETWORK" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  # End-to-end tests drive Linux processes, windows and namespaces: not under Wine.
  if(("e2e" IN_LIST Q_LABELS AND (WIN32 OR NOT QUINTORA_TESTS STREQUAL "all")) OR
     (QUINTORA_TESTS STREQUAL "threaded" AND NOT "threaded" IN_LIST Q_LABELS))
    add_custom_target(${name})  # the name stays for add_dependencies
    return()
  endif()
  add_executable(${name} ${Q_SOURCES})
  if(WIN32 AND Q_OWN_NETWORK AND CMAKE_CROSSCOMPILING_EMULATOR)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "env;QUINTORA_WINE_OWN_NETWORK=1;${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  target_link_libraries(${name} PRIVATE ${Q_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  quintora_warnings(${name})
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 120)
  endif()
  # gtest_discover_tests splits list-valued properties into pairs, so the test environment is
  # set by the test program itself at start (tests/test_environment.cpp), and several labels
  # are joined into one value.
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/test_environment.cpp)
  target_compile_definitions(${name} PRIVATE QUINTORA_TEST_BIN="${CMAKE_BINARY_DIR}/bin"
    QUINTORA_TEST_SOURCE="${PROJECT_SOURCE_DIR}")
  set(properties TIMEOUT ${Q_TIMEOUT})
  if(Q_LABELS)
    list(JOIN Q_LABELS "," labels)
    list(APPEND properties LABELS ${labels})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

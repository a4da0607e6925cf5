# GoogleTest for the engine-only build. A native build uses the installed
# library; a cross build compiles it for the target from Debian's GoogleTest
# sources, since the installed library is built for this machine.
include(GoogleTest)
if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
endif()

set(DUNMERE_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest source tree to build for the target")
if(NOT EXISTS "${DUNMERE_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "DUNMERE_GOOGLETEST_SOURCE_DIR does not point at GoogleTest's sources; run scripts/setup.sh")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${DUNMERE_GOOGLETEST_SOURCE_DIR}" googletest EXCLUDE_FROM_ALL)
# GCC 12 warns about a string copy inside GoogleTest's own sources that cannot overlap.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(gtest PRIVATE -Wno-restrict)
endif()

# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake: 32-bit Windows.
set(MORV_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

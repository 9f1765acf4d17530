# Cross build of the Windows x86-64 executable on Debian: mingw-w64's posix-thread compiler
# (the win32 thread model has no std::thread), windres for the resources, and lld as the
# linker. GNU ld sets one image characteristic too many and writes a header checksum; lld
# writes the header as asked, and a program-database file besides.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(windhover_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${windhover_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${windhover_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${windhover_mingw}-windres)
set(CMAKE_AR ${windhover_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${windhover_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${windhover_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross build for 64-bit Windows with MinGW-w64, tests run under Wine.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_koru_triple x86_64-w64-mingw32)
# The -posix compilers give std::thread and std::mutex, which the win32-threads ones lack.
set(CMAKE_C_COMPILER ${_koru_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_koru_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_koru_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_koru_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread linked in, so that an executable or the engine DLL runs
# on a machine (or in a Wine prefix) that has none of MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

find_program(KORU_WINE NAMES wine wine64)
if(KORU_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORU_WINE})
endif()
unset(_koru_triple)

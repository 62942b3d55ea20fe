# 64-bit Windows from Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix): the
# posix threads model, so that std::thread and std::mutex work.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake
#         -DVELMORA_WINDOWS_DEPS=<prefix of GMP and GoogleTest for MinGW>
# scripts/windows-build.sh builds that prefix and then the programs. Tests run
# under wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELMORA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW}-windres)

# Try-compiles see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW} ${VELMORA_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(VELMORA_WINDOWS_DEPS)
  # pkg-config reads the .pc files of the MinGW prefix, never the machine's.
  set(ENV{PKG_CONFIG_LIBDIR} ${VELMORA_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Windows keeps the stack aligned to 16 bytes, and GCC would move a 32- or
# 64-byte vector spilled there with aligned moves, which fault: the
# assembler makes every such move an unaligned one (binutils 2.38 and later).
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# The runtime libraries go into each program, so that a .exe runs alone:
# no libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(VELMORA_WINE NAMES wine wine64)
if(VELMORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_WINE})
endif()

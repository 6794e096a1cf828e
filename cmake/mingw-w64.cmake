# Cross-compiling for 64-bit Windows with Debian's mingw-w64: self-contained executables, libraries
# searched only in the mingw sysroot and in the prefix of our cross-built dependencies.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: GCC 12's win32 model has no std::mutex.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# One .exe that runs alone: libstdc++, libgcc and winpthread linked in, no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The dependency prefix comes from scripts/windows-deps.sh, by variable or environment
# (the environment also reaches CMake's try_compile projects).
if(NOT STAPELO_WIN_DEPS AND DEFINED ENV{STAPELO_WIN_DEPS})
  set(STAPELO_WIN_DEPS $ENV{STAPELO_WIN_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STAPELO_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${STAPELO_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the cross-built .pc files (never the Linux libsdl2-dev), with their
# private libraries, as static linking needs them.
set(ENV{PKG_CONFIG_LIBDIR} "${STAPELO_WIN_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

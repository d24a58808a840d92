# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, which std::thread needs). LW_WIN_PREFIX names the folder the
# dependencies were built into (scripts/windows/build-deps); libraries and
# headers are looked for there and in the toolchain's own root only, never on
# the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LW_WIN_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LW_WIN_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LW_WIN_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${LW_WIN_HOST}-windres)
set(CMAKE_AR ${LW_WIN_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${LW_WIN_HOST}-ranlib CACHE FILEPATH "")

if(NOT LW_WIN_PREFIX AND DEFINED ENV{LW_WIN_PREFIX})
  set(LW_WIN_PREFIX $ENV{LW_WIN_PREFIX})
endif()
# Passed on to try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LW_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${LW_WIN_HOST} ${LW_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's and the toolchain's .pc files only.
if(LW_WIN_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${LW_WIN_PREFIX}/lib/pkgconfig:/usr/${LW_WIN_HOST}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Libraries whose find modules do not know the names a mingw-w64 build
# gives them (ICU's static "s" names, Tcl's import libraries).
if(LW_WIN_PREFIX)
  set(ICU_INCLUDE_DIR ${LW_WIN_PREFIX}/include CACHE PATH "")
  set(ICU_UC_LIBRARY_RELEASE ${LW_WIN_PREFIX}/lib/libsicuuc.a CACHE FILEPATH "")
  set(ICU_DATA_LIBRARY_RELEASE ${LW_WIN_PREFIX}/lib/libsicudt.a CACHE FILEPATH "")
  set(TCL_INCLUDE_PATH ${LW_WIN_PREFIX}/include CACHE PATH "")
  set(TK_INCLUDE_PATH ${LW_WIN_PREFIX}/include CACHE PATH "")
  set(TCL_LIBRARY ${LW_WIN_PREFIX}/lib/libtcl86.dll.a CACHE FILEPATH "")
  set(TK_LIBRARY ${LW_WIN_PREFIX}/lib/libtk86.dll.a CACHE FILEPATH "")
  set(TCL_TCLSH /usr/bin/tclsh8.6 CACHE FILEPATH "")
  set(TK_WISH /usr/bin/wish8.6 CACHE FILEPATH "")
  set(SQLite3_INCLUDE_DIR ${LW_WIN_PREFIX}/include CACHE PATH "")
  set(SQLite3_LIBRARY ${LW_WIN_PREFIX}/lib/libsqlite3.a CACHE FILEPATH "")
  set(ZLIB_INCLUDE_DIR /usr/${LW_WIN_HOST}/include CACHE PATH "")
  set(ZLIB_LIBRARY /usr/${LW_WIN_HOST}/lib/libz.a CACHE FILEPATH "")
endif()

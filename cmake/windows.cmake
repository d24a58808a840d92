# The Windows programs (cross-built with mingw-w64, see cmake/mingw-w64.cmake):
# static libraries everywhere but Tcl and Tk, the icon and version
# information in each program, UTF-8 paths, and the layout of dist/windows.

# Static C and C++ run-times: the programs need only Windows' own DLLs (and
# the launcher Tcl's and Tk's).
add_link_options(-static -static-libgcc -static-libstdc++)

target_compile_definitions(lw_core PUBLIC
  _WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN
  U_STATIC_IMPLEMENTATION XML_STATIC ZIP_STATIC
  # The Windows programs are the packaged build; there is no checkout beside them.
  LW_PACKAGED)
# Static libraries need their own dependencies after them on the link line:
# libzip uses zlib, libcrypto the system's crypto and sockets.
target_link_libraries(lw_core PUBLIC ZLIB::ZLIB ws2_32 mswsock iphlpapi bcrypt crypt32 advapi32 user32)

# Icon and version information, the same for every program; the text is
# generated so that it carries the project's version.
set(LW_VERSION_COMMA "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
set(LW_ICON "${CMAKE_SOURCE_DIR}/art/ladlewheel.ico")
function(lw_resources target description file_name)
  set(LW_DESCRIPTION "${description}")
  set(LW_FILE_NAME "${file_name}")
  configure_file(${CMAKE_SOURCE_DIR}/host/resources_win.rc.in
    ${CMAKE_BINARY_DIR}/${target}_resources.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/${target}_resources.rc)
endfunction()
# windres reads UTF-8 when told so; the texts hold Hangul.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")

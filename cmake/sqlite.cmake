# SQLite, compiled into the programs from the amalgamation of Debian's source
# package with the options of cmake/sqlite_options.cmake, and linked
# statically. The amalgamation is made once per checkout (in build-src/, kept
# by `make clean`) by scripts/install-deps (through scripts/sqlite-amalgamation);
# configuring only looks for it, so it fetches nothing and writes nothing
# outside the build folder. LW_SQLITE_DIR may name a folder that already
# holds sqlite3.c and sqlite3.h.
# The Windows build links the library scripts/windows/build-deps made with
# the same options.
include(${CMAKE_CURRENT_LIST_DIR}/sqlite_options.cmake)

if(WIN32)
  find_package(SQLite3 REQUIRED)
  return()
endif()

set(LW_SQLITE_DIR ${CMAKE_SOURCE_DIR}/build-src/sqlite CACHE PATH "Folder with SQLite's amalgamation")
# .lw-version is written last, once the files are whole.
if(NOT EXISTS ${LW_SQLITE_DIR}/.lw-version OR NOT EXISTS ${LW_SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "no SQLite amalgamation in ${LW_SQLITE_DIR}: run 'make deps' first")
endif()

add_library(lw_sqlite3 STATIC ${LW_SQLITE_DIR}/sqlite3.c)
target_include_directories(lw_sqlite3 SYSTEM PUBLIC ${LW_SQLITE_DIR})
target_compile_definitions(lw_sqlite3 PRIVATE ${LW_SQLITE_OPTIONS})
# SQLite's own code is not held to this project's warning sets; it is
# optimised in every build, the sanitizer build's too, because the tests
# spend most of their time in it.
target_compile_options(lw_sqlite3 PRIVATE -w -O2)
# Its page balancing picks one of two arrays by a condition and then
# indexes it within both, which UBSan's object-size check reports once a
# table's interior pages split (a file of 50 groups x 3 years does): SQLite is
# built with AddressSanitizer only.
if(LW_SANITIZE)
  target_compile_options(lw_sqlite3 PRIVATE -fno-sanitize=undefined)
endif()
set_target_properties(lw_sqlite3 PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(lw_sqlite3 PUBLIC ${CMAKE_DL_LIBS} Threads::Threads m)

# SQLiteCpp's package looks for SQLite3 and links SQLite::SQLite3: both
# resolve to the library above, so Debian's shared one is never linked.
add_library(SQLite::SQLite3 ALIAS lw_sqlite3)
set(SQLite3_INCLUDE_DIR ${LW_SQLITE_DIR} CACHE PATH "" FORCE)
set(SQLite3_LIBRARY lw_sqlite3 CACHE STRING "" FORCE)
find_package(SQLite3 REQUIRED)

# The compile-time options of the SQLite this program is built with, on Linux
# and on Windows alike (scripts/windows/build-deps prints them with
# `cmake -P cmake/sqlite_options.cmake`). Every request opens a connection of
# its own and no connection is shared between threads, so what SQLite offers
# for shared connections, and the bookkeeping nobody reads, is left out.
# None of them changes the file format.
set(LW_SQLITE_OPTIONS
  # SQLiteCpp asks each column for its origin name.
  SQLITE_ENABLE_COLUMN_METADATA
  # No connection is used by two threads at once: SQLite's mutexes around
  # each connection and statement are not needed, those of its shared
  # structures (the page cache, the allocator) stay.
  SQLITE_THREADSAFE=2
  # Nobody reads SQLite's memory statistics; counting them takes a
  # process-wide mutex on every allocation of every request thread.
  SQLITE_DEFAULT_MEMSTATUS=0
  # A double-quoted word is a name, never a text: a misspelt column is an
  # error, not a silent string. (A stored schema is still read either way.)
  SQLITE_DQS=0
  # LIKE on a blob would compare its bytes as text; the program never does.
  SQLITE_LIKE_DOESNT_MATCH_BLOBS
  # The expression depth keeps SQLite's bound (1000): a database file an
  # administrator uploads to restore brings its own schema, and a schema with
  # an expression nested deeper would overflow the stack of the thread that
  # reads it.
  # Interfaces the program does not use, each a check on a hot path.
  SQLITE_OMIT_DEPRECATED
  SQLITE_OMIT_PROGRESS_CALLBACK
  SQLITE_OMIT_SHARED_CACHE
  # Deleted content is overwritten in the file, as Debian's library does:
  # a removed session token, PIN digest or group does not linger in free
  # pages of the database or its copies.
  SQLITE_SECURE_DELETE
  # Short-lived scratch space on the stack rather than from the allocator.
  SQLITE_USE_ALLOCA
  # A page is read with one pread() instead of lseek() and read(): a new
  # connection reads every page it needs from the file, about twenty for
  # the group state. (Windows reads at an offset anyway.)
  USE_PREAD
)

# Run as a script: prints the options as compiler flags, one line.
if(CMAKE_SCRIPT_MODE_FILE)
  list(TRANSFORM LW_SQLITE_OPTIONS PREPEND "-D")
  list(JOIN LW_SQLITE_OPTIONS " " flags)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${flags}")
endif()

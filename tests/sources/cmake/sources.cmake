# a listed source that is gone, and an unlisted one beside it
lw_folder(base
  a.cpp
  POSIX
    gone_posix.cpp)

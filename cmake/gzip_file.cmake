# cmake -DIN=FILE -DOUT=FILE.gz -P gzip_file.cmake: writes the gzip form of
# one file (CMake's own zlib, the best compression), for the static files
# served compressed to browsers that accept it. It is written under a name of
# its own first and then renamed, so a reader never meets half a file and two
# builds at once never share a temporary file.
string(RANDOM LENGTH 12 lw_tmp)
get_filename_component(lw_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${lw_dir})
file(ARCHIVE_CREATE OUTPUT ${OUT}.${lw_tmp}.tmp PATHS ${IN} FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
file(RENAME ${OUT}.${lw_tmp}.tmp ${OUT})

# cmake -DIN=FILE -DOUT=FILE.gz -P gzip_file.cmake: writes the gzip form of
# one file (CMake's own zlib, the best compression), for the static files
# served compressed to browsers that accept it.
file(ARCHIVE_CREATE OUTPUT ${OUT}.tmp PATHS ${IN} FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
file(RENAME ${OUT}.tmp ${OUT})

# Run by cpack (CPACK_INSTALL_SCRIPTS) into the package's staging folder
# (DESTDIR), after the install: the files of the Debian package that live
# outside /opt/ladlewheel, so that dpkg owns them. A plain `cmake --install`
# to a prefix of the user's choice never runs it, so it never writes into
# the system's folders.
set(src "${CPACK_LW_SOURCE_DIR}/host/deb")
set(root "$ENV{DESTDIR}")
if(NOT root)
  message(FATAL_ERROR "package_files.cmake runs under cpack, with DESTDIR set")
endif()
set(LW_VERSION "${CPACK_LW_VERSION}")
set(LW_DEB_MAINTAINER "${CPACK_LW_MAINTAINER}")
# SOURCE_DATE_EPOCH, when set, gives a reproducible date.
string(TIMESTAMP LW_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(doc "${root}/usr/share/doc/ladlewheel")

# (configure_file, not file(INSTALL), which would put DESTDIR in front again.)
configure_file("${src}/ladlewheel.service" "${root}/lib/systemd/system/ladlewheel.service" COPYONLY)
configure_file("${src}/ladlewheel.desktop" "${root}/usr/share/applications/ladlewheel.desktop" COPYONLY)
file(MAKE_DIRECTORY "${root}/usr/bin")
file(CREATE_LINK /opt/ladlewheel/launcher "${root}/usr/bin/ladlewheel-launcher" SYMBOLIC)
configure_file("${src}/lintian-overrides" "${root}/usr/share/lintian/overrides/ladlewheel" COPYONLY)
configure_file("${src}/copyright.in" "${doc}/copyright" @ONLY)

# Compressed as Debian asks: the most, without a name or time stamp inside.
function(lw_gzip in out)
  configure_file("${in}" "${out}.plain" @ONLY)
  execute_process(COMMAND gzip -9n -c "${out}.plain" OUTPUT_FILE "${out}" RESULT_VARIABLE rc)
  file(REMOVE "${out}.plain")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${out} failed")
  endif()
  file(CHMOD "${out}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
lw_gzip("${src}/changelog.in" "${doc}/changelog.gz")
file(MAKE_DIRECTORY "${root}/usr/share/man/man1")
lw_gzip("${src}/ladlewheel-launcher.1" "${root}/usr/share/man/man1/ladlewheel-launcher.1.gz")
file(CHMOD "${doc}/copyright" "${root}/usr/share/lintian/overrides/ladlewheel"
  "${root}/lib/systemd/system/ladlewheel.service" "${root}/usr/share/applications/ladlewheel.desktop"
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The Debian package's settings (included by CMakeLists.txt before CPack).
# The programs and their web client go to /opt/ladlewheel; the files the
# system looks for elsewhere (the unit, the desktop entry, the command link,
# the copyright, changelog and manual page) are added to the package by
# package_files.cmake, so that dpkg owns every file the package places.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/ladlewheel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debug information is dropped: the package carries the stripped programs.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "passwd, init-system-helpers (>= 1.54)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, xdg-utils")
set(CPACK_PACKAGE_DESCRIPTION
"Ladlewheel (라들휠) lets colleagues on one office network decide together,
once a day, where to eat. One PC runs the server; everybody else opens it in
a browser on the same network. Groups keep a shared list of places (meals,
and desserts or coffee), the server draws one place at random each day,
members like or dislike the draw, draw again when enough dislike it, and
confirm it into the group's history. Lists can be filled by hand, from
CSV, TSV or XLSX files, pasted text, or a list code from another group.
Everything is kept in one SQLite file; the web client is Korean.

The package holds the desktop launcher (ladlewheel-launcher, with a menu
entry), which starts the server and shows the addresses colleagues use, and
the same server as a systemd service for a machine that stays on, off until
enabled with: systemctl enable --now ladlewheel")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/host/deb/postinst ${CMAKE_SOURCE_DIR}/host/deb/prerm ${CMAKE_SOURCE_DIR}/host/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What package_files.cmake needs, as cpack runs it.
set(CPACK_LW_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_LW_VERSION ${PROJECT_VERSION})
set(CPACK_LW_MAINTAINER "${LW_DEB_MAINTAINER}")
set(CPACK_INSTALL_SCRIPTS ${CMAKE_SOURCE_DIR}/host/deb/package_files.cmake)

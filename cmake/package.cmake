# The Debian package, made by CPack's DEB generator from this build's own install rules
# (`make deb`; `cpack -G DEB` in the build directory). It installs under /usr like every
# Debian package; the programs' shared-library dependencies come from dpkg-shlibdeps, the
# tools the dearchiver adapters run and the terminal descriptions are declared below.

set(VEXTREL_PACKAGE_MAINTAINER "Vextrel developers <vextrel@vextrel.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

# What Debian wants in every package's doc directory: the copyright notice and, for a package
# that is its own upstream, the changelog, compressed without name or time stamp.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${CMAKE_BINARY_DIR}/packaging/changelog
          ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(vx_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${VX_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vextrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VEXTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "duplicate-upload checker for bulletin boards")
set(CPACK_PACKAGE_DESCRIPTION
"Vextrel keeps a database of the signatures (CRC-32 and size) of every
file on a bulletin board, members of ZIP archives included, and tells
the board's upload test whether an upload is mostly files that the board
already carries.

The package holds the checker (vextrel, vextrel-os2 for longer paths,
and vextrel-host for boards that run on Linux, which takes host paths and
starts its dearchivers as host programs), the store inspector vextrel-db,
the full-screen setup program
kelvanto, and adapters that give Debian's unzip, arj, lhasa and unar the
command lines of the DOS dearchivers that the configuration names. One
installation serves several boards, each from a board directory of its
own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ncurses-term: the descriptions of the terminals a sysop reaches a board from; the rest are
# the tools behind the adapters (7-Zip reads the ARJ and LZH listings).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ncurses-term, unzip, arj, lhasa, unar, 7zip")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package is made in the build directory, never in the source tree.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

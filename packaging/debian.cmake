# The quick Debian package of a build tree: `cpack -G DEB` (or the `package` target).
# The package for a distribution is built from debian/ with dpkg-buildpackage; this one
# takes its maintainer and description from debian/control, so both packages name the
# same people and say the same thing. Its dependencies are worked out by dpkg-shlibdeps
# from the libraries the programs and the two modules link.
set(control_file ${CMAKE_SOURCE_DIR}/debian/control)
file(READ ${control_file} control)
set(VESK_MAINTAINER "" CACHE STRING
    "Name and mail address of the package maintainer (empty: the Maintainer of debian/control)")
string(REGEX MATCH "\nMaintainer: ([^\n]+)" _ "${control}")
set(maintainer "${CMAKE_MATCH_1}")
if(VESK_MAINTAINER)
  set(maintainer "${VESK_MAINTAINER}")
endif()
if(NOT maintainer MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "The package maintainer must read \"Name <address>\", not \"${maintainer}\"")
endif()
# The binary package's description: its first line is the summary, the lines after it
# (each starting with a blank, a lone "." for an empty line) the long text.
string(REGEX MATCH "\nDescription: ([^\n]+)((\n [^\n]*)*)" _ "${control}")
set(summary "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n \\.\n" "\n\n" long "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n " "\n" long "${long}")
string(STRIP "${long}" long)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${control_file})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
set(CPACK_PACKAGE_DESCRIPTION "${long}")
set(CPACK_PACKAGE_CONTACT "${maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

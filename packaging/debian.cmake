# The Debian package of vesk and lobu: `cpack -G DEB` in a build tree (or the `package`
# target). Its dependencies are worked out by dpkg-shlibdeps from the shared libraries
# the two programs link (SDL2, libpng, the C and C++ run-time), so they are the Debian
# packages of the machine that builds it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kinematic study and synthesis of planetary gearboxes")
set(CPACK_PACKAGE_DESCRIPTION "vesk studies multi-speed planetary gearboxes: operating modes, \
gear ratios as values and formulas, speeds, torques, efficiencies, planet speeds, a \
recommended parking mode, the planar layout and two synthesis tools; lobu selects tooth \
numbers for one planetary gear.")
set(CPACK_PACKAGE_CONTACT "vesk maintainers <vesk@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

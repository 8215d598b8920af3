# The Debian package: `./run package` (cpack in the build folder) writes zelbor_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelbor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelbor developers")
set(CPACK_PACKAGE_CONTACT "Zelbor developers <dev@zelbor.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "RIBC code conversion for QUELMAR estimates")
set(CPACK_PACKAGE_DESCRIPTION
    "Zelbor turns the breakdown statement of a QUELMAR estimate project into a\n"
    "work database in which every detail line carries a RIBC composite unit-price\n"
    "code, found from conversion masters. Estimators check and correct the codes\n"
    "in grid editors and write the breakdown exchange workbook (.xls) or a CSV\n"
    "list. The package holds the program zelbor3, the update installer setup and\n"
    "the command-line tool zelborctl.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zelbor.org/")
# Shared libraries are found by dpkg-shlibdeps; what is loaded at run time is named here: the
# SQL drivers, the platform plugins of the windows, and the Japanese fonts the windows ask for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, fonts-noto-cjk")
include(CPack)

# Installation of the program with its desktop entry and icon, and the
# Debian package built from that installation by CPack.
#
#   cmake --install <build dir> [--prefix <dir>]
#   cpack --config <build dir>/CPackConfig.cmake -G DEB
#
# Everything the package carries is installed as the component "kloverin";
# CPack packs that component only, so nothing else that a subdirectory might
# install (tests, benchmarks) ends up in the package.

include(GNUInstallDirs)

set(KLOVERIN_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

if(TARGET kloverin)
    install(TARGETS kloverin
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
        COMPONENT kloverin)
    install(FILES "${KLOVERIN_PACKAGING_DIR}/kloverin.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
        COMPONENT kloverin)
    install(FILES "${KLOVERIN_PACKAGING_DIR}/kloverin.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        COMPONENT kloverin)
    install(FILES "${KLOVERIN_PACKAGING_DIR}/kloverin.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps"
        COMPONENT kloverin)
endif()

# --- CPack -----------------------------------------------------------------

set(CPACK_PACKAGE_NAME "kloverin")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Seed maintainers")
set(CPACK_PACKAGE_CONTACT "Seed maintainers <maintainers@users.noreply.c-seed-e5b44e1d.example>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [=[
Кловерин keeps the stock list of a telephone shop: for every phone its type,
name, maker, price and the number in stock, in a data file of fixed-size
records. The main window shows the list as a table that can be edited and
sorted; a second window searches the file by up to five criteria.
The interface is in Russian.]=])
set(CPACK_PACKAGE_INSTALL_DIRECTORY "kloverin")
set(CPACK_STRIP_FILES ON)
# Only the component that holds the program, its desktop entry and icons.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};kloverin;/")

find_program(KLOVERIN_DPKG_DEB dpkg-deb)
mark_as_advanced(KLOVERIN_DPKG_DEB)
if(KLOVERIN_DPKG_DEB)
    set(CPACK_GENERATOR "DEB")
else()
    set(CPACK_GENERATOR "TGZ")
endif()

# Debian package. The Qt libraries the program links are declared by hand
# (at least the Qt version it was built with) and, where dpkg-shlibdeps and
# file are at hand, also computed from the binary together with the C++
# run-time libraries.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
if(Qt6_VERSION)
    set(_kloverin_qt_min "${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR}")
else()
    set(_kloverin_qt_min "6.4")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6 (>= ${_kloverin_qt_min}), libqt6gui6 (>= ${_kloverin_qt_min}), libqt6core6 (>= ${_kloverin_qt_min}), fonts-dejavu-core, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
find_program(KLOVERIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(KLOVERIN_FILE file)
mark_as_advanced(KLOVERIN_DPKG_SHLIBDEPS KLOVERIN_FILE)
if(KLOVERIN_DPKG_SHLIBDEPS AND KLOVERIN_FILE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

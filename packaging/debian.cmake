# The Debian package, made by CPack's DEB generator from the install rules:
# they are the one account of what goes where, for `cmake --install` and the
# package alike, and no source package or debian/rules has to repeat it.
# ./package configures the build with KX_PACKAGE and runs cpack.

set(KX_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/kx)

# The package's changelog tells of this release: its latest entry must carry
# the project's version.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog kx_changelog)
list(GET kx_changelog 0 kx_changelog_top)
if(NOT kx_changelog_top MATCHES "^kx \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog: the latest entry is not version ${PROJECT_VERSION}: "
                        "${kx_changelog_top}")
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
add_custom_target(kx-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
# A package made from its own tree is native: the changelog is changelog.gz.
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${KX_DOCDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright DESTINATION ${KX_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The kx developers <kx@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KX_HOMEPAGE})
# dpkg-shlibdeps reads the libraries the programs were linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The starter and the menu entry are written for the prefix installed to, and
# must name /usr, not CPack's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-screen arena shooter for up to 11 fighters")
# CPack puts the summary first; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Up to 11 fighters run about an arena of 32 x 20 tiles in a 320 x 200,
256-colour picture. One shot kills (or freezes), the fallen come back on a
free cell, kills become scores, and pop-up bonuses give rapid fire, a
shield, four-way fire or the death of everybody else.
.
Play against computer fighters, against a friend at the same keyboard, or
against a friend on another PC over the network or a serial cable. kx-menu
sets matches up and keeps a league; kx-tool turns the pictures, colours and
maps into files to edit for arenas of your own. kx-server serves the game's
web page and meets two players by a room number, carrying their bytes.")
include(CPack)

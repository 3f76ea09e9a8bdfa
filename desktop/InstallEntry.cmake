# Writes the menu entry at install time: it names the launcher by its absolute path,
# which only then is known (cpack installs below its own prefix, whatever the build
# was configured with).
set(KANTREL_LAUNCHER "${CMAKE_INSTALL_PREFIX}/lib/kantrel/kantrel-start")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/kantrel.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/kantrel.desktop.in" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")

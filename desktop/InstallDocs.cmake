# Installs the manual page and the package's changelog compressed, as Debian wants
# them (gzip -9n: no name, no time stamp, so the same file every build).
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(pair "kantrel.1;share/man/man1/kantrel.1.gz" "changelog;share/doc/kantrel/changelog.gz")
    list(GET pair 0 source)
    list(GET pair 1 target)
    get_filename_component(folder "${root}/${target}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    message(STATUS "Installing: ${root}/${target}")
    execute_process(COMMAND gzip -9n -c "${CMAKE_CURRENT_LIST_DIR}/${source}"
                    OUTPUT_FILE "${root}/${target}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip failed on ${source}")
    endif()
    file(CHMOD "${root}/${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/${target}")
endforeach()

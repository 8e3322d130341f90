# What `cmake --install` puts under the prefix: the program, the delivered data it copies
# to each person's own folders on first start, and what a desktop needs to offer it
# (desktop entry, icons, AppStream metainfo, manual page).
include(GNUInstallDirs)

set(QUILLORY_APP_ID org.quillory.Quillory)
set(QUILLORY_HOMEPAGE "https://github.com/quillory/quillory" CACHE STRING "The project's home page")
set(QUILLORY_SCREENSHOTS_URL "https://raw.githubusercontent.com/quillory/quillory/main/docs"
    CACHE STRING "Where the README's screenshots are published, for the AppStream metainfo")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(QUILLORY_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/quillory)

install(TARGETS quillory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${QUILLORY_DATA_DESTINATION})

install(FILES ${packaging}/${QUILLORY_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/${QUILLORY_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/${QUILLORY_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${QUILLORY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The PNG sizes are drawn from the SVG: rsvg-convert -w N -h N quillory.svg -o quillory-N.png
install(FILES ${packaging}/icons/quillory.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${packaging}/icons/quillory-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quillory.png)
endforeach()

# The manual page (which names the version) and the change log go out compressed,
# without a time stamp in them.
configure_file(${packaging}/quillory.1 ${PROJECT_BINARY_DIR}/quillory.1 @ONLY)
set(compressed)
foreach(from ${PROJECT_BINARY_DIR}/quillory.1 ${packaging}/changelog)
    get_filename_component(name ${from} NAME)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.gz
                       COMMAND gzip -9 -n -c ${from} > ${PROJECT_BINARY_DIR}/${name}.gz
                       DEPENDS ${from} VERBATIM)
    list(APPEND compressed ${PROJECT_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(quillory_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${PROJECT_BINARY_DIR}/quillory.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${packaging}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillory)

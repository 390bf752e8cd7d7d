# What a shop's PC needs of the build: the program, its menu entry, icon,
# AppStream description, manual page, copyright file, changelog and the
# guide, under the usual folders of a Linux desktop; and a Debian package of
# them (cpack -G DEB).
include(GNUInstallDirs)

set(BEROTRIM_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/${BEROTRIM_PROGRAM_FILE}")
set(CPACK_PACKAGE_CONTACT "Morvandelle <support@morvandelle.invalid>")
# The day of the build (SOURCE_DATE_EPOCH when set, for a build that is
# made again the same): the release date of the AppStream file, the
# changelog and the manual page.
string(TIMESTAMP BEROTRIM_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP BEROTRIM_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)
# The guide lives beside the program's other shared files; the program looks
# for it relative to its own folder, so the build tree keeps the same shape
# (build/app/berotrim4 finds build/share/berotrim4/guide).
set(BEROTRIM_GUIDE_DIR "${CMAKE_INSTALL_DATADIR}/${BEROTRIM_PROGRAM_FILE}/guide")

configure_file(${PROJECT_SOURCE_DIR}/data/${BEROTRIM_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/data/${BEROTRIM_APP_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/${BEROTRIM_APP_ID}.desktop.in
               ${CMAKE_BINARY_DIR}/data/${BEROTRIM_APP_ID}.desktop @ONLY)

# The changelog and the manual page go compressed, without a time stamp in
# the compressed file.
set(compressed_docs "")
foreach(pair "data/changelog.in;changelog" "doc/man/${BEROTRIM_PROGRAM_FILE}.1.in;${BEROTRIM_PROGRAM_FILE}.1")
  list(GET pair 0 source)
  list(GET pair 1 name)
  configure_file(${PROJECT_SOURCE_DIR}/${source} ${CMAKE_BINARY_DIR}/data/${name} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/data/${name}.gz
                     COMMAND gzip -9 -n -c ${name} > ${name}.gz
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/data
                     DEPENDS ${CMAKE_BINARY_DIR}/data/${name} VERBATIM)
  list(APPEND compressed_docs ${CMAKE_BINARY_DIR}/data/${name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})

file(GLOB_RECURSE guide_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/guide/*)
set(guide_copies "")
foreach(source ${guide_files})
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/doc/guide ${source})
  set(copy ${CMAKE_BINARY_DIR}/share/${BEROTRIM_PROGRAM_FILE}/guide/${relative})
  add_custom_command(OUTPUT ${copy} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${copy}
                     DEPENDS ${source} VERBATIM)
  list(APPEND guide_copies ${copy})
endforeach()
add_custom_target(guide ALL DEPENDS ${guide_copies})

install(TARGETS ${BEROTRIM_PROGRAM_FILE} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/data/${BEROTRIM_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/data/${BEROTRIM_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${BEROTRIM_PROGRAM_FILE}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${BEROTRIM_PROGRAM_FILE}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${BEROTRIM_PROGRAM_FILE}.png)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/guide/ DESTINATION ${BEROTRIM_GUIDE_DIR})
install(FILES ${CMAKE_BINARY_DIR}/data/${BEROTRIM_PROGRAM_FILE}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${CMAKE_BINARY_DIR}/data/changelog.gz
        DESTINATION ${BEROTRIM_DOC_DIR})

# The Debian package. dpkg-shlibdeps finds the libraries the program links;
# those it loads only when first used (the server client, printing, sound,
# charts, mail, the card readers), the fonts its screens and reports are
# drawn in and Qt's own translations (its file dialogs and standard buttons
# in Japanese) are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${BEROTRIM_PROGRAM_FILE})
set(CPACK_PACKAGE_VENDOR "Morvandelle")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shift planning and time clock for a shop's staff")
# One line of the package's description each (Debian keeps them under 80
# characters).
set(CPACK_PACKAGE_DESCRIPTION
    "Plans and records the staff's work shifts of a shop or small business:
master data, planned shifts on a time bar, time-clock punches with IC cards,
actual times and wages, summaries, printed reports, mail, CSV exchange and
database upkeep. Screens and reports are Japanese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libpq5, libqt6printsupport6, libqt6multimedia6, libqt6charts6, libcurl4, libpcsclite1, fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pcscd, cups-client, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)

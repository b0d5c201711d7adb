# Installation as a desktop program (cmake --install, and a Debian package
# through CPack from the same rules).
include(GNUInstallDirs)

install(TARGETS orvalis orvalis-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/orvalis.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/orvalis.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/share/Orvalis.pdf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvalis)

# Qt's own Japanese texts travel with the program (share/orvalis/translations,
# looked up beside the program before Qt's folder), so an installed copy reads
# Japanese even where Qt's translation package is missing.
find_file(ORVALIS_QTBASE_JA qtbase_ja.qm
          PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS} /usr/share/qt6/translations
          NO_DEFAULT_PATH)
if(ORVALIS_QTBASE_JA)
  install(FILES ${ORVALIS_QTBASE_JA} DESTINATION ${CMAKE_INSTALL_DATADIR}/orvalis/translations)
else()
  message(STATUS "qtbase_ja.qm not found: the installed program will show Qt's texts in English")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalis)
set(CPACK_PACKAGE_VENDOR "Orvalis")
set(CPACK_PACKAGE_CONTACT "Orvalis developers <orvalis@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Report tool: build, run and analyse database reports without SQL")
set(CPACK_PACKAGE_FILE_NAME "orvalis_${PROJECT_VERSION}_amd64")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Database drivers and fonts are loaded at run time, so the library scan
# cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, libqt6sql6-mysql, libqt6sql6-odbc, fonts-ipafont-gothic | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-postgresql, tdsodbc, mdbtools, poppler-utils")
include(CPack)

# Installs the reader where Linux desktops look for programs, and packs it as a .deb with CPack.
# Only the program and its desktop files are installed: tests, benchmarks and the demo site
# stay in the build tree.
if(NOT MOYING_BUILD_GUI)
    return()
endif()

include(GNUInstallDirs)

set(MOYING_PACKAGE_MAINTAINER "墨萤小说阅读器 developers <moying@example.org>" CACHE STRING
    "Maintainer named in the Debian package and its changelog")

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(generated_dir ${PROJECT_BINARY_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

# Debian wants man pages and changelogs compressed without a name or time stamp inside, so
# that every build of the same sources gives the same bytes.
find_program(MOYING_GZIP gzip REQUIRED)
function(moying_gzip source target)
    execute_process(COMMAND ${MOYING_GZIP} -n -9 -c ${source} OUTPUT_FILE ${target}
        COMMAND_ERROR_IS_FATAL ANY)
endfunction()

configure_file(${packaging_dir}/moying.1.in ${generated_dir}/moying.1 @ONLY)
moying_gzip(${generated_dir}/moying.1 ${generated_dir}/moying.1.gz)

# The changelog's date follows SOURCE_DATE_EPOCH when it is set, as reproducible builds expect.
string(TIMESTAMP MOYING_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${packaging_dir}/changelog.in ${generated_dir}/changelog @ONLY)
moying_gzip(${generated_dir}/changelog ${generated_dir}/changelog.gz)

install(TARGETS moying RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(FILES ${packaging_dir}/moying.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Runtime)
install(FILES ${packaging_dir}/moying.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Runtime)
install(FILES ${generated_dir}/moying.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
install(FILES ${packaging_dir}/copyright DESTINATION ${doc_dir} COMPONENT Runtime)
# The package carries the license inside its copyright file, where Debian looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${doc_dir} COMPONENT License)
# The Debian changelog means nothing outside a package.
install(FILES ${generated_dir}/changelog.gz DESTINATION ${doc_dir} COMPONENT Debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MOYING_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop reader for Chinese web novels")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "墨萤小说阅读器 searches novel sites for a title, shows a book's chapter index\n"
    "and reads it chapter by chapter. A whole book can be saved as one text file\n"
    "on the desktop.")
# Only the components named here go into the package, whatever else gains an install rule.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Runtime;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Debian;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (the buttons of message boxes) in Chinese, like every other text of the program;
# no library links it, so the libraries' dependencies do not bring it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# The reading fonts offered in 设置: the sans default and its serif, and a brush-like face; and
# a face with the rare ideographs the others lack (extensions A and B), which Qt falls back to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-lxgw-wenkai, fonts-hanazono")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)

# What `cmake --install` puts where, and the packages CPack makes of it: a
# .tar.gz on Linux, a .zip for Windows, a .zip of the site for the web. Files that are made for a package are
# made at build time in packaging/ of the build folder. The .deb is
# debhelper's, from debian/.
set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
set(packaging_files "")
# Folders made by an install are rwxr-xr-x whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_VENDOR "classicrypt")
set(CPACK_PACKAGE_CONTACT "classicrypt maintainers <maintainers@classicrypt.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# The same bytes from every build of the same commit (with SOURCE_DATE_EPOCH).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/reproducible_package.cmake)
if(WIN32)
  # Then the .zip is checked: its README.txt names its files, and its text
  # files are ASCII with CRLF line ends.
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/check_zip.cmake)
endif()

if(WIN32)
  # A Windows user finds everything at the top of the zip: the programs, and
  # beside them README.txt (windows/README.txt, which says what each file is),
  # LICENSE.txt and each manual as plain text, all in ASCII with CRLF line
  # ends, which Notepad and the console's type show alike whatever the code
  # page. The manuals are rendered from the man pages, where groff is at hand;
  # a build without it makes the programs and leaves them out.
  find_program(CLASSICRYPT_GROFF groff DOC "groff, to render the man pages (Debian: groff-base)")
  install(TARGETS ${CLASSICRYPT_PROGRAMS} RUNTIME DESTINATION .)
  set(text_files windows/README.txt=README.txt LICENSE=LICENSE.txt)
  if(CLASSICRYPT_GROFF)
    foreach(program IN LISTS CLASSICRYPT_PROGRAMS)
      list(APPEND text_files man/${program}.1=${program}.txt)
    endforeach()
  else()
    message(STATUS "groff not found: the manuals are not rendered as text, and the .zip goes "
                   "without them (Debian: groff-base)")
  endif()
  foreach(pair IN LISTS text_files)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 input)
    list(GET pair 1 output)
    set(groff_option "")
    if(input MATCHES "\\.1$")
      set(groff_option -DGROFF=${CLASSICRYPT_GROFF})
    endif()
    add_custom_command(OUTPUT ${packaging_dir}/${output}
      COMMAND ${CMAKE_COMMAND} ${groff_option} -DINPUT=${PROJECT_SOURCE_DIR}/${input}
              -DOUTPUT=${packaging_dir}/${output} -P ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${input} ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
              ${PROJECT_SOURCE_DIR}/windows/man.local
      COMMENT "Writing ${output}" VERBATIM)
    list(APPEND packaging_files ${packaging_dir}/${output})
    install(FILES ${packaging_dir}/${output} DESTINATION .)
  endforeach()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

elseif(CMAKE_SYSTEM_NAME STREQUAL "WASI")
  # The site as the web build lays it out (cmake/web_site.cmake), in one
  # folder, classicrypt-1.0.0-web/, to put on a static host as it is.
  install(DIRECTORY ${CMAKE_BINARY_DIR}/site/ DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME web)

else()
  # The layout of a Unix prefix, as `cmake --install` and the .tar.gz have it.
  install(TARGETS ${CLASSICRYPT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(program IN LISTS CLASSICRYPT_PROGRAMS)
    install(FILES man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Last, the list of every file the install put into the prefix, itself
  # among them, relative to the prefix, so that an uninstall needs nothing but
  # the prefix (README, Install). The build folder's install_manifest.txt
  # would not do: every install rewrites it, CPack's into its staging folder
  # too. The .tar.gz holds the list as well, and the same uninstall removes
  # what it put into a prefix; the .deb leaves it out (debian/not-installed).
  string(CONFIGURE [[
    # The manifest's paths are the prefix's, without DESTDIR.
    set(list_file "@CMAKE_INSTALL_DOCDIR@/installed-files.txt")
    set(listed "${list_file}")
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      file(RELATIVE_PATH file "${CMAKE_INSTALL_PREFIX}" "${file}")
      list(APPEND listed "${file}")
    endforeach()
    list(SORT listed)
    list(JOIN listed "\n" text)
    set(written "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${list_file}")
    message(STATUS "Installing: ${written}")
    file(WRITE "${written}" "${text}\n")
    file(CHMOD "${written}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${list_file}")
  ]] list_code @ONLY)
  install(CODE "${list_code}")
  set(CPACK_GENERATOR TGZ)
endif()

# debian/changelog's newest entry is this version: the .deb is this release.
file(READ ${PROJECT_SOURCE_DIR}/debian/changelog changelog)
string(REGEX MATCH "^[^\n]*" newest "${changelog}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
if(NOT newest MATCHES "^${PROJECT_NAME} \\(([^)]*)\\) " OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog: the newest entry is version \"${CMAKE_MATCH_1}\", "
                      "not the project's ${PROJECT_VERSION}; its first line: ${newest}")
endif()

if(packaging_files)
  add_custom_target(packaging_files ALL DEPENDS ${packaging_files})
endif()
include(CPack)

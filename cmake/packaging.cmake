# What `cmake --install` puts where, and the packages CPack makes of it: a
# .tar.gz on Linux, a .deb in a build configured with CLASSICRYPT_DEB (the deb
# preset), a .zip for Windows. Files that are made for a package are made at
# build time in packaging/ of the build folder.
option(CLASSICRYPT_DEB "Install as a Debian package lays its files out, and package as a .deb" OFF)
set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
set(packaging_files "")
# Folders made by an install are rwxr-xr-x whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_VENDOR "classicrypt")
set(CPACK_PACKAGE_CONTACT "classicrypt maintainers <maintainers@classicrypt.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small console programs around classical ciphers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# The same bytes from every build of the same commit (with SOURCE_DATE_EPOCH).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/reproducible_package.cmake)

if(WIN32)
  # A Windows user finds everything at the top of the zip: the programs, and
  # beside them README.txt, LICENSE.txt and each manual as plain text, all
  # with CRLF line ends. The manuals are rendered from the man pages, where
  # groff is at hand; a build without it makes the programs and leaves them out.
  find_program(CLASSICRYPT_GROFF groff DOC "groff, to render the man pages (Debian: groff-base)")
  install(TARGETS ${CLASSICRYPT_PROGRAMS} RUNTIME DESTINATION .)
  set(text_files README.md=README.txt LICENSE=LICENSE.txt)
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
      COMMENT "Writing ${output}" VERBATIM)
    list(APPEND packaging_files ${packaging_dir}/${output})
    install(FILES ${packaging_dir}/${output} DESTINATION .)
  endforeach()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

elseif(CLASSICRYPT_DEB)
  # Debian's layout: man pages and the changelog compressed with gzip -9n (no
  # name, no time stamp in them), the licence as a machine-readable copyright
  # file, and lintian's overrides.
  find_program(GZIP gzip REQUIRED)
  install(TARGETS ${CLASSICRYPT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(gzipped "")
  foreach(program IN LISTS CLASSICRYPT_PROGRAMS)
    list(APPEND gzipped man/${program}.1)
  endforeach()
  list(APPEND gzipped packaging/changelog)
  foreach(input IN LISTS gzipped)
    get_filename_component(name ${input} NAME)
    add_custom_command(OUTPUT ${packaging_dir}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${input} ${packaging_dir}/${name}
      COMMAND ${GZIP} -9nf ${packaging_dir}/${name}
      DEPENDS ${PROJECT_SOURCE_DIR}/${input}
      COMMENT "Compressing ${name}" VERBATIM)
    list(APPEND packaging_files ${packaging_dir}/${name}.gz)
  endforeach()
  foreach(program IN LISTS CLASSICRYPT_PROGRAMS)
    install(FILES ${packaging_dir}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(FILES ${packaging_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The copyright file says what LICENSE says: its holder, and its text as
  # the License paragraph (indented, a blank line as " .").
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the licence text")
  endif()
  set(copyright_holder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\n\n" "\n.\n" license_text "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " license_text " ${license_text}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${packaging_dir}/copyright @ONLY)
  install(FILES ${packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ${PROJECT_NAME})

  # The changelog's newest entry is this version.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog newest LIMIT_COUNT 1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
  if(NOT newest MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the newest entry is not ${PROJECT_VERSION}: ${newest}")
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends: what dpkg-shlibdeps finds the programs need.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Four small, independent programs, each started with no arguments, which talk
to their user through standard input and output in one straight dialogue:
 keyshift  enciphers a 10-letter text with a 5-letter key (Vigenère)
           and shows the working
 randtest  judges a 31-bit sequence with two runs tests
 dotdash   writes the Morse code of a line of text
 countup   prints the numbers 1 to 20
]])

else()
  # The layout of a Unix prefix, as `cmake --install` and the .tar.gz have it.
  install(TARGETS ${CLASSICRYPT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(program IN LISTS CLASSICRYPT_PROGRAMS)
    install(FILES man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR TGZ)
endif()

if(packaging_files)
  add_custom_target(packaging_files ALL DEPENDS ${packaging_files})
endif()
include(CPack)

cmake_minimum_required(VERSION 3.25)
# Lays out the web build's static site in SITE_DIR, beside the programs'
# .wasm that the build has put there already:
#   cmake -DSOURCE_DIR=TOP -DSITE_DIR=DIR "-DPROGRAMS=a;b" -P lay_out_site.cmake
# Every file of web/site/ (the page: index.html, its script and style), and
# the terminal widget from npm, node_modules/@xterm/xterm, as xterm/xterm.js
# and xterm/xterm.css; and the licences that a copy of each must carry
# (classicrypt's ISC, xterm.js's MIT, which its xterm.js does not quote), as
# LICENSE and xterm/LICENSE. A file the site no longer has (a page's file
# removed from web/site/, say) is removed from SITE_DIR, so that the folder
# and the .zip made of it hold the site and nothing else.
set(page_dir "${SOURCE_DIR}/web/site")
if(NOT EXISTS "${page_dir}/index.html")
  message(FATAL_ERROR "${page_dir}/index.html is missing: the site is the page of web/site/ "
                      "and the programs, and this tree has no page")
endif()
set(widget_dir "${SOURCE_DIR}/node_modules/@xterm/xterm")
set(widget_files "lib/xterm.js=xterm/xterm.js" "css/xterm.css=xterm/xterm.css"
                 "LICENSE=xterm/LICENSE")

configure_file("${SOURCE_DIR}/LICENSE" "${SITE_DIR}/LICENSE" COPYONLY)
set(wanted LICENSE)
foreach(program IN LISTS PROGRAMS)
  list(APPEND wanted "${program}.wasm")
endforeach()
foreach(pair IN LISTS widget_files)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(NOT EXISTS "${widget_dir}/${from}")
    message(FATAL_ERROR "${widget_dir}/${from} is missing: the terminal widget comes from npm; "
                        "run npm ci at the top of the source tree (${SOURCE_DIR}), then build "
                        "again")
  endif()
  configure_file("${widget_dir}/${from}" "${SITE_DIR}/${to}" COPYONLY)
  list(APPEND wanted "${to}")
endforeach()
file(GLOB_RECURSE page_files LIST_DIRECTORIES false RELATIVE "${page_dir}" "${page_dir}/*")
foreach(file IN LISTS page_files)
  if(file IN_LIST wanted)
    message(FATAL_ERROR "web/site/${file} has the name of a file that the build puts in the site")
  endif()
  configure_file("${page_dir}/${file}" "${SITE_DIR}/${file}" COPYONLY)
  list(APPEND wanted "${file}")
endforeach()

file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${SITE_DIR}" "${SITE_DIR}/*")
foreach(file IN LISTS present)
  if(NOT file IN_LIST wanted)
    message(STATUS "Removing ${SITE_DIR}/${file}, which the site no longer has")
    file(REMOVE "${SITE_DIR}/${file}")
  endif()
endforeach()
# And the folders left empty, the deepest first.
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE "${SITE_DIR}" "${SITE_DIR}/*")
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  file(GLOB inside "${SITE_DIR}/${folder}/*")
  if(IS_DIRECTORY "${SITE_DIR}/${folder}" AND NOT inside)
    file(REMOVE_RECURSE "${SITE_DIR}/${folder}")
  endif()
endforeach()

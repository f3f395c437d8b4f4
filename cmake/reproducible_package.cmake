# Run by CPack on each package it has made (CPACK_POST_BUILD_SCRIPTS), to make
# it the same bytes wherever and by whomever it is built: CPack takes the
# order of an archive's entries from the staging folder's directory listing,
# which differs between file systems, and stores the builder's uid and gid.
# So each package is unpacked and packed again, its entries sorted by name,
# owned by root, with fixed permissions and, when SOURCE_DATE_EPOCH is set,
# that time on every entry. Needs GNU tar and gzip (.tar.gz), and Info-ZIP's
# zip and a POSIX touch (.zip).
set(epoch "$ENV{SOURCE_DATE_EPOCH}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${failed}): ${command}")
  endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(work ${package}.repack)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})

  if(package MATCHES "\\.tar\\.gz$")
    # Only GNU tar sorts the entries and sets their owner (--sort, --owner);
    # the BSDs and macOS call it gtar.
    find_program(GNU_TAR NAMES gtar tar)
    execute_process(COMMAND ${GNU_TAR} --version OUTPUT_VARIABLE version ERROR_QUIET)
    if(NOT version MATCHES "GNU tar")
      message(FATAL_ERROR "The .tar.gz is packed again with GNU tar, which is not here "
                          "(${GNU_TAR} is another tar); install GNU tar as gtar or tar")
    endif()
    run(${GNU_TAR} -xzf ${package} -C ${work})
    set(mtime "")
    if(epoch)
      set(mtime --mtime=@${epoch})
    endif()
    file(GLOB top RELATIVE ${work} ${work}/*)
    run(${GNU_TAR} --create --file=${package}.tar --directory=${work} --sort=name --format=gnu
        --owner=root:0 --group=root:0 --mode=u=rwX,go=rX ${mtime} ${top})
    file(REMOVE ${package})
    run(gzip -9n ${package}.tar)
    file(RENAME ${package}.tar.gz ${package})

  elseif(package MATCHES "\\.zip$")
    # No extra fields (so no uid, gid or Unix times), no folder entries, times
    # in UTC: what is left is each file's name, DOS time, mode and content.
    run(${CMAKE_COMMAND} -E chdir ${work} ${CMAKE_COMMAND} -E tar xf ${package})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${work} ${work}/*)
    list(SORT files)
    # SOURCE_DATE_EPOCH as POSIX touch -t takes it (CMake's TIMESTAMP reads
    # SOURCE_DATE_EPOCH in place of the time of day).
    string(TIMESTAMP stamp "%Y%m%d%H%M.%S" UTC)
    foreach(file IN LISTS files)
      if(file MATCHES "\\.exe$")
        file(CHMOD ${work}/${file} FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
             GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      else()
        file(CHMOD ${work}/${file} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      endif()
      if(epoch)
        run(${CMAKE_COMMAND} -E env TZ=UTC touch -t ${stamp} ${work}/${file})
      endif()
    endforeach()
    file(REMOVE ${package})
    run(${CMAKE_COMMAND} -E chdir ${work} ${CMAKE_COMMAND} -E env TZ=UTC
        zip -q -X -D -9 ${package} ${files})

  endif()

  file(REMOVE_RECURSE ${work})
endforeach()

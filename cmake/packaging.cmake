# What is installed and packaged: the program, its manual page and the guide
# in French, as the host's users read them. Included by the root list.
if(WIN32)
  # The ZIP holds fdfcut.exe at its top, the guide in French for the people
  # who use it and the manual page, both as text for Notepad: CR LF, and
  # the guide in UTF-8 with a byte-order mark, so that its accents show.
  install(TARGETS fdfcut RUNTIME DESTINATION .)
  file(READ LISEZMOI.TXT guide)
  string(REPLACE "\n" "\r\n" guide "${guide}")
  string(ASCII 239 187 191 byte_order_mark)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/LISEZMOI.TXT "${byte_order_mark}${guide}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LISEZMOI.TXT DESTINATION .)
  if(GROFF)
    add_custom_command(
      OUTPUT fdfcut.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${CMAKE_CURRENT_SOURCE_DIR}/fdfcut.1
              -DTEXT=${CMAKE_CURRENT_BINARY_DIR}/fdfcut.txt
              -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/render_manual_page.cmake
      DEPENDS fdfcut.1 cmake/render_manual_page.cmake
      VERBATIM)
    add_custom_target(manual_page_text ALL DEPENDS fdfcut.txt)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fdfcut.txt DESTINATION .)
  endif()
  set(CPACK_PACKAGE_FILE_NAME fdfcut-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  include(GNUInstallDirs)
  # Folders readable by all, whatever the umask of whoever installs or
  # packages: made first, then set to 0755, since a folder made on the way
  # keeps what the umask leaves of its mode (files get 0644 and programs
  # 0755 from install() itself).
  set(folders . ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATAROOTDIR}
      ${CMAKE_INSTALL_DATAROOTDIR}/doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/fdfcut
      ${CMAKE_INSTALL_MANDIR} ${CMAKE_INSTALL_MANDIR}/man1)
  install(CODE "foreach(folder IN ITEMS ${folders})
                  set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\")
                  file(MAKE_DIRECTORY \"\${path}\")
                  file(CHMOD \"\${path}\" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
                endforeach()")
  install(TARGETS fdfcut RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Compressed, as Debian's policy asks, when they are installed or packaged:
  # the build itself needs no gzip.
  foreach(compressed fdfcut.1 CHANGELOG)
    # Quoted: the folders may hold spaces.
    install(CODE "execute_process(COMMAND \${CMAKE_COMMAND}
                    \"-DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/${compressed}\"
                    \"-DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${compressed}.gz\"
                    -P \"${CMAKE_CURRENT_SOURCE_DIR}/cmake/compress.cmake\"
                    RESULT_VARIABLE status)
                  if(NOT status EQUAL 0)
                    message(FATAL_ERROR \"${compressed} could not be compressed\")
                  endif()")
  endforeach()
  # The machine-readable copyright file: the terms of LICENSE, from the
  # paragraph that grants the permission.
  file(STRINGS LICENSE license_lines)
  list(FIND license_lines "Permission is hereby granted, free of charge, to any person obtaining a copy" first)
  list(SUBLIST license_lines ${first} -1 license_lines)
  set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: fdfcut

Files: *
Copyright: 2026 the fdfcut authors
License: MIT
")
  foreach(line IN LISTS license_lines)
    if(line STREQUAL "")
      string(APPEND copyright " .\n")
    else()
      string(APPEND copyright " ${line}\n")
    endif()
  endforeach()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright "${copyright}")
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/fdfcut)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${doc_dir})
  install(FILES LISEZMOI.TXT DESTINATION ${doc_dir})  # the guide in French, for the users
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/CHANGELOG.gz DESTINATION ${doc_dir} RENAME changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fdfcut.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# cpack -G DEB in the build folder makes the Debian package; in a Windows
# build, cpack -G ZIP makes the archive to ship.
set(CPACK_PACKAGE_NAME fdfcut)
set(CPACK_PACKAGE_VENDOR "fdfcut developers")
set(CPACK_PACKAGE_CONTACT "fdfcut developers <fdfcut@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cut a text file of FDF documents into one file per document")
set(CPACK_PACKAGE_DESCRIPTION "fdfcut asks for the name of a text file that holds several FDF (Forms Data
Format) documents one after another, as an export of filled-in forms does,
and cuts it into pdf1.fdf, pdf2.fdf, ... in the current directory, so that
each form can be opened and printed by itself. Its dialogue is in French.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)


# The Debian package, whatever the caller's locale: with none, the archive
# library cannot name a file whose folder holds an accent.
add_custom_target(deb
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${CMAKE_CPACK_COMMAND} -G DEB
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS fdfcut
  COMMENT "Making the Debian package"
  VERBATIM)

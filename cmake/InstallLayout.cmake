# Where an installation puts things, below the install prefix (/usr in the
# Debian package; packaging/ builds it).
#
#   bin/crowdscope-term                          the terminal tracker
#   bin/crowdscope -> ../lib/crowdscope/programs/gui/bin/crowdscope
#   lib/crowdscope/programs/gui/bin/crowdscope   the window
#   lib/crowdscope/data -> ../../share/crowdscope
#   lib/crowdscope/modules/                      the OpenNI modules
#   share/crowdscope/                            the font and its licence
#
# The window reads its font at ../../../data/ from its own folder, as it does in
# a build tree (build/gui/bin/ below the checkout's data/); /proc/self/exe names
# the program itself, not the link in bin/, so the link is free to lie anywhere.
include(GNUInstallDirs)

set(CROWDSCOPE_INSTALL_PRIVATE_DIR lib/crowdscope)
set(CROWDSCOPE_INSTALL_WINDOW_DIR ${CROWDSCOPE_INSTALL_PRIVATE_DIR}/programs/gui/bin)
set(CROWDSCOPE_INSTALL_MODULE_DIR ${CROWDSCOPE_INSTALL_PRIVATE_DIR}/modules)
set(CROWDSCOPE_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/crowdscope)
set(CROWDSCOPE_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/crowdscope)
# The bridges' config folders, given to niReg when the package registers them.
set(CROWDSCOPE_SETTINGS_DIR /etc/crowdscope)

# Installs a symbolic link NAME in DESTINATION that points to TARGET (relative to
# DESTINATION, so that it holds under any prefix).
function(crowdscope_install_link name target destination)
  set(link ${CMAKE_CURRENT_BINARY_DIR}/install_links/${name})
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/install_links)
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${destination})
endfunction()

# Installs a file of the source folder compressed, as Debian keeps manual pages
# and changelogs, under the name NAME.gz.
function(crowdscope_install_compressed file name destination)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/compressed
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/${file} > ${compressed}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file} VERBATIM)
  add_custom_target(compressed_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

# Installs a troff manual page of section 1.
function(crowdscope_install_manual_page page)
  crowdscope_install_compressed(${page} ${page} ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

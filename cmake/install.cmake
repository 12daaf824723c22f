# Installed layout: programs in <prefix>/bin, the authored content in <prefix>/share/arena/assets
# (GNUInstallDirs names both). A program finds the installed content from its own location, so
# the prefix may move after installing.
include(GNUInstallDirs)
set(ARENA_INSTALL_ASSETS_DIR ${CMAKE_INSTALL_DATADIR}/arena/assets)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${ARENA_INSTALL_ASSETS_DIR})

# arena_install_program(<target>)
# Installs a program and tells it where the installed content is, relative to itself.
function(arena_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  file(RELATIVE_PATH from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/arena/assets)
  target_compile_definitions(${target} PRIVATE ARENA_INSTALLED_ASSETS="${from_bin}")
  # In the build tree a link beside the program stands in for the installed content, so a build
  # folder anywhere (the usual `cmake -S . -B ../build-arena`) runs on the repository's assets
  # from any working directory. Installing copies the program, not the link.
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/assets ${CMAKE_CURRENT_BINARY_DIR}/assets SYMBOLIC)
endfunction()

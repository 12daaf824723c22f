# arena_module(<name> DIRS <dir>... DEPS <target>...)
# One static library per engine module, built from every source in its folders, so a module's
# tests link only what it uses and the linker keeps the dependency direction honest.
function(arena_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${M_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    # A module folder still being written: keep the build configurable.
    set(placeholder ${CMAKE_BINARY_DIR}/placeholders/${name}.cpp)
    file(WRITE ${placeholder} "")
    set(srcs ${placeholder})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
endfunction()

# arena_test(<name> DIRS <dir>... DEPS <target>...)
# One GoogleTest program per test folder; every case becomes a CTest test.
function(arena_test name)
  cmake_parse_arguments(T "" "" "DIRS;DEPS;LABELS" ${ARGN})
  set(srcs)
  foreach(d ${T_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${ARENA_LOOPBACK_ONLY_SOURCE})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest_main GTest::gmock arena_test_support)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ARENA_BIND_ADDRESS=127.0.0.1;ARENA_LAN_BROADCAST_ADDRESS=127.255.255.255"
    LABELS "${T_LABELS}")
endfunction()

# arena_link_whole(<target>)
# Links the whole engine and game into a program. Types register their names from static
# initialisers in their own .cpp files, which nothing else references; a plain static link would
# drop them and every asset would read as an unknown type. The archives are named once inside
# --whole-archive ahead of everything else; CMake's own WHOLE_ARCHIVE feature would wrap every
# repeated occurrence of a library on the link line and define its symbols twice.
function(arena_link_whole target)
  target_link_libraries(${target} PRIVATE arena_engine arena_game)
  get_target_property(engine_libs arena_engine INTERFACE_LINK_LIBRARIES)
  get_target_property(game_libs arena_game INTERFACE_LINK_LIBRARIES)
  set(files)
  foreach(lib ${game_libs} ${engine_libs})
    list(APPEND files $<TARGET_FILE:${lib}>)
  endforeach()
  target_link_options(${target} PRIVATE LINKER:--whole-archive ${files} LINKER:--no-whole-archive)
endfunction()

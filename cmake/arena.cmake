# The direction of use lives in cmake/layering.txt, which scripts/check-layering reads too: each
# engine and game library links exactly the libraries of the folders its folder's line names.
set(ARENA_LAYERING_TABLE ${CMAKE_SOURCE_DIR}/cmake/layering.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARENA_LAYERING_TABLE})

# arena_layer_uses(<folder> <out>): the folders <folder> is built on, as the table lists them.
function(arena_layer_uses folder out)
  file(STRINGS ${ARENA_LAYERING_TABLE} lines)
  foreach(line ${lines})
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(REGEX MATCHALL "[^ \t]+" words "${line}")
    if(NOT words)
      continue()
    endif()
    list(POP_FRONT words first)
    if(first STREQUAL folder)
      set(${out} ${words} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${folder} has no line in cmake/layering.txt: add the folders it is built on")
endfunction()

# arena_folder_library(<folder> <out>): engine/net -> arena_engine_net, src/data -> arena_game_data.
function(arena_folder_library folder out)
  if(NOT folder MATCHES "^(engine|src)/[^*]+$")
    message(FATAL_ERROR "a library cannot be built on ${folder}: name engine/ or src/ folders one by one")
  endif()
  string(REGEX REPLACE "^src/" "game/" name "${folder}")
  string(REPLACE "/" "_" name "arena_${name}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# arena_module(<name> DIRS <dir>... DEPS <third-party target>...)
# One static library per engine module or game subsystem, built from every source in its folders,
# linked to the libraries its folders are built on (the table) and to its third-party DEPS. A
# module's tests link only what it uses, and the linker keeps the direction honest.
function(arena_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  set(layers)
  foreach(d ${M_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
    arena_layer_uses(${d} uses)
    foreach(u ${uses})
      arena_folder_library(${u} lib)
      if(NOT lib STREQUAL name)
        list(APPEND layers ${lib})
      endif()
    endforeach()
  endforeach()
  if(NOT srcs)
    # A module folder still being written: keep the build configurable.
    set(placeholder ${CMAKE_BINARY_DIR}/placeholders/${name}.cpp)
    file(WRITE ${placeholder} "")
    set(srcs ${placeholder})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${layers} ${M_DEPS})
  foreach(lib ${layers})
    set_property(GLOBAL APPEND PROPERTY ARENA_LAYER_LINKS "${name}:${lib}")
  endforeach()
endfunction()

# arena_check_layer_links(): after every library is declared, each link the table asked for must
# name a library that exists (a plain unknown name would only fail at link time, as -l<name>).
function(arena_check_layer_links)
  get_property(links GLOBAL PROPERTY ARENA_LAYER_LINKS)
  foreach(link ${links})
    string(REPLACE ":" ";" pair "${link}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    if(NOT TARGET ${to})
      message(FATAL_ERROR "${from} is built on ${to} (cmake/layering.txt), but no library ${to} is built")
    endif()
  endforeach()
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
  # One variable only: discovery splits a property's value at every ';', which took the next
  # property (LABELS) apart. The LAN broadcast address comes from tests/support/loopback_only.cpp,
  # linked into every test program.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ARENA_BIND_ADDRESS=127.0.0.1"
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

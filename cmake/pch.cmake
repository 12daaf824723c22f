# Precompiled headers: nearly every source parses the same standard library, JSON, fmt and (in
# tests) GoogleTest headers, about 100k lines a file before a line of its own. Each family of
# targets that sees those headers with the same definitions shares one precompiled copy.
#
# GCC only: it quietly reads the header text instead when a copy does not fit (-Winvalid-pch
# says so), where clang would stop. The fuzz pass builds with clang and without them, so one pass
# still compiles sources that way and shows an include a file forgot. Off under ccache, which
# does not cache a file built with a precompiled header unless told to be sloppy about it: a
# warm cache beats them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(arena_pch_default ON)
else()
  set(arena_pch_default OFF)
endif()
option(ARENA_PCH "Share precompiled standard, JSON, fmt and GoogleTest headers between targets" ${arena_pch_default})

set(ARENA_PCH_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <limits> <map> <memory> <optional> <random> <set> <span> <sstream>
  <string> <string_view> <thread> <unordered_map> <utility> <vector>)
# Imported targets whose usage requirements change what those headers mean (definitions,
# -pthread, _XOPEN_SOURCE): a family is the set of them a target links.
set(ARENA_PCH_KEYS fmt::fmt GTest::gtest PkgConfig::SDL2 PkgConfig::SDL2_MIXER Threads::Threads)

# _arena_pch_closure(<target> <out>): <target> and every target it links, directly or not (names
# of targets imported in other folders included).
function(_arena_pch_closure target out)
  set(seen ${${out}})
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    if(NOT TARGET ${t})
      # Imported in another folder: its name still tells the family.
      list(APPEND seen ${t})
      continue()
    endif()
    get_target_property(alias ${t} ALIASED_TARGET)
    if(alias)
      set(t ${alias})
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(l ${links})
      # $<LINK_ONLY:x> from static libraries' private links still carries x's usage requirements.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(NOT l MATCHES "^\\$<")
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# arena_precompile_headers(<dir>): after every target is declared, gives each C++ library and
# program under <dir> its family's precompiled headers.
function(arena_precompile_headers dir)
  if(NOT ARENA_PCH)
    return()
  endif()
  set(dirs ${dir})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(t DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(sub DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${t})
    list(APPEND dirs ${sub})
  endwhile()
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    # Fuzz targets compile with their own instrumentation flags.
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(options MATCHES "fsanitize=fuzzer")
      continue()
    endif()
    set(closure)
    _arena_pch_closure(${t} closure)
    set(keys)
    foreach(k ${ARENA_PCH_KEYS})
      if(k IN_LIST closure)
        list(APPEND keys ${k})
      endif()
    endforeach()
    # Without fmt's definitions a target is none of the engine's: the fault proxy stays as it is.
    if(NOT "fmt::fmt" IN_LIST keys)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "arena_pch_${keys}" host)
    if(NOT TARGET ${host})
      set(src ${CMAKE_BINARY_DIR}/pch/${host}.cpp)
      file(WRITE ${src} "")
      add_library(${host} OBJECT ${src})
      target_link_libraries(${host} PRIVATE ${keys})
      set(headers ${ARENA_PCH_HEADERS} <fmt/format.h> <nlohmann/json.hpp>)
      target_link_libraries(${host} PRIVATE nlohmann_json::nlohmann_json)
      if("GTest::gtest" IN_LIST keys)
        list(APPEND headers <gtest/gtest.h>)
      endif()
      # SDL.h brings the CPU intrinsics headers along.
      if("PkgConfig::SDL2" IN_LIST keys)
        list(APPEND headers <SDL.h>)
      endif()
      target_precompile_headers(${host} PRIVATE ${headers})
    endif()
    target_precompile_headers(${t} REUSE_FROM ${host})
  endforeach()
endfunction()

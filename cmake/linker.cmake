# lld links the test programs (each holds the whole engine) several times faster than ld.bfd.
# --warn-backrefs names each archive a library reaches back into, which ld.bfd would refuse: the
# libraries' link order stays as honest as ld.bfd kept it.
find_program(ARENA_LLD ld.lld)
if(ARENA_LLD)
  set(arena_linker_default lld)
else()
  set(arena_linker_default "")
endif()
set(ARENA_LINKER "${arena_linker_default}" CACHE STRING "Linker passed as -fuse-ld= (empty: the compiler's own)")
if(ARENA_LINKER)
  add_link_options(-fuse-ld=${ARENA_LINKER})
  if(ARENA_LINKER STREQUAL "lld")
    add_link_options(LINKER:--warn-backrefs)
  endif()
endif()

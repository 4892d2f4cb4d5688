# Links with lld where the compiler can use it: the engine's test executables are large,
# and lld links them several times faster than the default linker.
include_guard(GLOBAL)
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld PROSELANE_HAS_LLD)
if(PROSELANE_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

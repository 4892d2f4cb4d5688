# GCC collects its garbage when its heap passes the larger of 128 MB and twice what the last
# collection kept; a batch of sixteen engine sources holds 0.7 to 1.7 GB, so the collector
# runs again and again. From 512 MB on, a batch compiles about 13 % faster and holds about
# a quarter more memory.
include_guard(GLOBAL)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:--param=ggc-min-heapsize=524288>)
endif()

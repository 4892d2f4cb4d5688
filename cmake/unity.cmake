# Unity builds: each target's sources compile in batches of PROSELANE_UNITY_BATCH files, so
# the headers they share (the engine's, the standard library's, gtest's) are parsed once per
# batch instead of once per file. A file that cannot share a batch (a static helper or
# anonymous-namespace name that another file of its target also defines or calls, or a
# using-directive for one of the engine's namespaces) is left out in its target's CMakeLists
# with SKIP_UNITY_BUILD_INCLUSION; scripts/unity-conflicts names such files.
# -DPROSELANE_UNITY=OFF compiles every file alone.
include_guard(GLOBAL)
option(PROSELANE_UNITY "Compile each target's sources in batches" ON)
set(PROSELANE_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")
if(PROSELANE_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${PROSELANE_UNITY_BATCH})
endif()

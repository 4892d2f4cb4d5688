# The hyphenation patterns of Debian's hyphen-* packages, embedded at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(SETMARK_HYPHEN_DIR /usr/share/hyphen CACHE PATH "Folder of the hyph_*.dic pattern files")
set(SETMARK_HYPHEN_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/hyphenation_patterns.cpp)
file(GLOB SETMARK_HYPHEN_FILES CONFIGURE_DEPENDS ${SETMARK_HYPHEN_DIR}/hyph_*.dic)
add_custom_command(
  OUTPUT ${SETMARK_HYPHEN_SOURCE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/gen_patterns.py ${SETMARK_HYPHEN_DIR} ${SETMARK_HYPHEN_SOURCE}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gen_patterns.py ${SETMARK_HYPHEN_FILES}
  COMMENT "Embedding the hyphenation patterns")
target_sources(setmark_layout_inline PRIVATE ${CMAKE_CURRENT_LIST_DIR}/hyphenator.cpp ${SETMARK_HYPHEN_SOURCE})

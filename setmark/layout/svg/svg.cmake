# The pixel comparison of our SVG drawings against rsvg-convert (both through PDF and
# pdftoppm): a sample of the generated ornaments, and our own fixtures of the features.
# The full set runs as tests/svg/compare_ornaments.py without --sample.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The repository's root, also when the engine is built on its own (the sanitizer build).
get_filename_component(SETMARK_SVG_REPO "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
add_test(NAME setmark.svg.ornaments_sample
  COMMAND Python3::Interpreter ${SETMARK_SVG_REPO}/tests/svg/compare_ornaments.py $<TARGET_FILE:setmark-dev>
          ${CMAKE_CURRENT_BINARY_DIR}/svg-ornaments ${CMAKE_CURRENT_BINARY_DIR}/svg-compare-sample --sample 100)
add_test(NAME setmark.svg.fixtures
  COMMAND Python3::Interpreter ${SETMARK_SVG_REPO}/tests/svg/compare_ornaments.py $<TARGET_FILE:setmark-dev>
          ${SETMARK_SVG_REPO}/tests/svg/fixtures ${CMAKE_CURRENT_BINARY_DIR}/svg-compare-fixtures
          # rsvg-convert renders pattern tiles to pixel surfaces, which moves and resizes them.
          --known pattern.svg
          # Debian's rsvg-convert sets per-character x, y and rotate lists, textPath and
          # word-spacing as plain text; ours places them (checked in the unit tests).
          --known textlayout.svg)

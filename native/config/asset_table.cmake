# proselane_add_asset_table(<target> DIST_DIR <dir> DEPENDS <files...>)
#
# Packs every file below DIST_DIR into one asset table blob at build time and
# makes <target>, a static library that embeds the blob (with .incbin) and
# provides `const proselane::AssetTable& proselane::embedded_assets()`
# (proselane/embedded_assets.h). The packing reruns only when one of DEPENDS
# (for example the front-end build's stamp file) or the packer changes.
function(proselane_add_asset_table target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIST_DIR" "DEPENDS")
  if(NOT arg_DIST_DIR)
    message(FATAL_ERROR "proselane_add_asset_table(${target}): DIST_DIR is required")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "proselane_add_asset_table(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(NOT "ASM" IN_LIST languages)
    message(FATAL_ERROR "proselane_add_asset_table needs the ASM language enabled in project()")
  endif()

  string(MAKE_C_IDENTIFIER "proselane_assets_${target}" symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_assets)
  set(blob ${out}/assets.bin)
  set(assembly ${out}/assets.S)
  set(accessor ${out}/embedded_assets.cpp)

  add_custom_command(
    OUTPUT ${blob} ${assembly}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND pack_assets --dist ${arg_DIST_DIR} --blob ${blob} --asm ${assembly}
            --symbol ${symbol} --quality ${PROSELANE_ASSET_QUALITY}
    DEPENDS pack_assets ${arg_DEPENDS}
    COMMENT "Packing ${arg_DIST_DIR} into the asset table of ${target}"
    VERBATIM)

  set(PROSELANE_ASSET_SYMBOL ${symbol})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embedded_assets.cpp.in ${accessor} @ONLY)

  add_library(${target} STATIC ${assembly} ${accessor})
  # The object embeds the blob, so it is rebuilt whenever the blob changes.
  set_source_files_properties(${assembly} PROPERTIES OBJECT_DEPENDS ${blob})
  target_link_libraries(${target} PUBLIC proselane_config)
endfunction()

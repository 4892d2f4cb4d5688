# The hyphenation patterns of every language the engine hyphenates, embedded at build time:
# Debian's hyphen-* packages, the hyph-utf8 texts that librust-hyphenation-dev carries, and
# Albanian from the npm package "hyphen" (npm/, installed by scripts/setup). A missing file
# stops the configure step.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(SETMARK_HYPHEN_DIR /usr/share/hyphen CACHE PATH "Folder of Debian's hyph_*.dic pattern files")
file(GLOB _setmark_utf8_dirs /usr/share/cargo/registry/hyphenation-*/patterns)
list(SORT _setmark_utf8_dirs)
list(POP_BACK _setmark_utf8_dirs _setmark_utf8_dir)
set(SETMARK_HYPH_UTF8_DIR "${_setmark_utf8_dir}" CACHE PATH "Folder of the hyph-*.pat.txt pattern files")
set(SETMARK_HYPHEN_NPM_DIR ${CMAKE_CURRENT_LIST_DIR}/npm/node_modules/hyphen/patterns)

set(_d ${SETMARK_HYPHEN_DIR})
set(_u ${SETMARK_HYPH_UTF8_DIR})
set(SETMARK_HYPHEN_TABLE
  af=${_d}/hyph_af_ZA.dic be=${_d}/hyph_be_BY.dic bg=${_d}/hyph_bg_BG.dic ca=${_d}/hyph_ca_ES.dic
  cs=${_d}/hyph_cs_CZ.dic da=${_d}/hyph_da_DK.dic de=${_d}/hyph_de_DE.dic el=${_d}/hyph_el_GR.dic
  en=${_d}/hyph_en_US.dic es=${_d}/hyph_es_ES.dic et=${_u}/hyph-et.pat.txt fi=${_u}/hyph-fi.pat.txt
  fr=${_d}/hyph_fr.dic hr=${_d}/hyph_hr_HR.dic hu=${_d}/hyph_hu_HU.dic is=${_d}/hyph_is_IS.dic
  it=${_d}/hyph_it_IT.dic ka=${_u}/hyph-ka.pat.txt ku=${_u}/hyph-kmr.pat.txt la=${_u}/hyph-la.pat.txt
  lt=${_d}/hyph_lt_LT.dic mn=${_d}/hyph_mn_MN.dic nb=${_d}/hyph_nb_NO.dic nl=${_d}/hyph_nl_NL.dic
  nn=${_d}/hyph_nb_NO.dic no=${_d}/hyph_nb_NO.dic pl=${_d}/hyph_pl_PL.dic pt=${_d}/hyph_pt_PT.dic
  ru=${_d}/hyph_ru_RU.dic sk=${_d}/hyph_sk_SK.dic sl=${_d}/hyph_sl_SI.dic
  sq=${SETMARK_HYPHEN_NPM_DIR}/sq.js sr=${_d}/hyph_sr-Latn_RS.dic sv=${_d}/hyph_sv_SE.dic
  tk=${_u}/hyph-tk.pat.txt tr=${_u}/hyph-tr.pat.txt uk=${_d}/hyph_uk_UA.dic)

set(SETMARK_HYPHEN_FILES)
foreach(_entry IN LISTS SETMARK_HYPHEN_TABLE)
  string(REPLACE "=" ";" _pair "${_entry}")
  list(GET _pair 0 _lang)
  list(GET _pair 1 _file)
  if(NOT EXISTS "${_file}")
    message(FATAL_ERROR "No hyphenation patterns for '${_lang}': ${_file} is missing (run scripts/setup)")
  endif()
  list(APPEND SETMARK_HYPHEN_FILES "${_file}")
endforeach()

set(SETMARK_HYPHEN_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/hyphenation_patterns.cpp)
add_custom_command(
  OUTPUT ${SETMARK_HYPHEN_SOURCE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/gen_patterns.py ${SETMARK_HYPHEN_SOURCE} ${SETMARK_HYPHEN_TABLE}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gen_patterns.py ${SETMARK_HYPHEN_FILES}
  COMMENT "Embedding the hyphenation patterns")
target_sources(setmark_layout_inline PRIVATE ${CMAKE_CURRENT_LIST_DIR}/hyphenator.cpp ${SETMARK_HYPHEN_SOURCE})

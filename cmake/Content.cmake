# Demo content: text sources under content/<pack>/ and generator outputs under
# ${QM_STAGE_DIR}/<pack>/ are packed into ${QM_GAME_DIR}/<pack>.dat.
#
# A generator registers what it writes with
#   qm_add_content(PACK QM_Pack OUTPUTS <files...> COMMAND <cmd...> DEPENDS <deps...>)
# The outputs must lie under ${QM_STAGE_DIR}/<pack>/.

define_property(GLOBAL PROPERTY QM_CONTENT_QM_Pack BRIEF_DOCS "generated files" FULL_DOCS "generated files")
define_property(GLOBAL PROPERTY QM_CONTENT_QM_Pack2 BRIEF_DOCS "generated files" FULL_DOCS "generated files")

function(qm_add_content)
  cmake_parse_arguments(ARG "" "PACK" "OUTPUTS;COMMAND;DEPENDS" ${ARGN})
  if(NOT ARG_PACK)
    set(ARG_PACK QM_Pack)
  endif()
  add_custom_command(OUTPUT ${ARG_OUTPUTS}
    COMMAND ${ARG_COMMAND}
    DEPENDS ${ARG_DEPENDS}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY QM_CONTENT_${ARG_PACK} ${ARG_OUTPUTS})
  # The rule of a custom command belongs to its own directory: a target here runs it, and the
  # pack targets wait for that target.
  get_property(count GLOBAL PROPERTY QM_CONTENT_TARGET_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY QM_CONTENT_TARGET_COUNT ${count})
  add_custom_target(qm_content_${count} DEPENDS ${ARG_OUTPUTS})
  set_property(GLOBAL APPEND PROPERTY QM_CONTENT_TARGETS qm_content_${count})
endfunction()

function(qm_add_pack_targets)
  set(packs)
  foreach(pack QM_Pack QM_Pack2)
    get_property(generated GLOBAL PROPERTY QM_CONTENT_${pack})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/${pack}/*)
    set(out ${QM_GAME_DIR}/${pack}.dat)
    add_custom_command(OUTPUT ${out}
      COMMAND qm_pack build ${out} ${CMAKE_SOURCE_DIR}/content/${pack} ${QM_STAGE_DIR}/${pack}
      DEPENDS qm_pack ${sources} ${generated}
      COMMENT "Packing ${pack}.dat"
      VERBATIM)
    list(APPEND packs ${out})
  endforeach()
  add_custom_target(packs ALL DEPENDS ${packs})
  get_property(generators GLOBAL PROPERTY QM_CONTENT_TARGETS)
  if(generators)
    add_dependencies(packs ${generators})
  endif()
endfunction()

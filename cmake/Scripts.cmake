# Demo scripts that share their logic: one body under content/scripts/, joined after each
# chapter's or heroine's own settings into the script the game loads from the pack.

function(qm_join_script out)
  set(parts)
  foreach(part ${ARGN})
    list(APPEND parts ${CMAKE_SOURCE_DIR}/content/scripts/${part})
  endforeach()
  qm_add_content(PACK QM_Pack
    OUTPUTS ${QM_STAGE_DIR}/QM_Pack/${out}
    COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/cmake/JoinScripts.cmake ${QM_STAGE_DIR}/QM_Pack/${out} ${parts}
    DEPENDS ${parts} ${CMAKE_SOURCE_DIR}/cmake/JoinScripts.cmake)
endfunction()

foreach(chapter 2 3 4)
  qm_join_script(Chapter/${chapter}/Event.lua Chapter0${chapter}.lua StageEvents.lua StoryChapterEvents.lua)
endforeach()
foreach(chapter 5 6)
  qm_join_script(Chapter/${chapter}/Event.lua Chapter0${chapter}.lua StageEvents.lua StoryChapterEvents.lua
    LastChapterEvents.lua ArenaEvents.lua)
endforeach()
foreach(chapter 09 10 11 12 13 14)
  string(REGEX REPLACE "^0" "" folder ${chapter})
  qm_join_script(Chapter/${folder}/Event.lua Chapter${chapter}.lua StageEvents.lua BossRushEvents.lua ArenaEvents.lua)
endforeach()
foreach(heroine Serka YSA)
  qm_join_script(Agent/${heroine}/Player.lua ${heroine}.lua Heroine.lua)
endforeach()

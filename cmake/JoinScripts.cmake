# Script mode: cmake -P JoinScripts.cmake <out> <part>...
# Writes the parts one after another into <out> as they stand (the scripts are Shift-JIS:
# the text goes through unchanged, a quoted expansion keeps its semicolons and backslashes).
if(CMAKE_ARGC LESS 5)
  message(FATAL_ERROR "usage: cmake -P JoinScripts.cmake <out> <part>...")
endif()
math(EXPR last "${CMAKE_ARGC} - 1")
set(out "${CMAKE_ARGV3}")
file(WRITE "${out}.tmp" "")
foreach(i RANGE 4 ${last})
  file(READ "${CMAKE_ARGV${i}}" text)
  file(APPEND "${out}.tmp" "${text}")
endforeach()
file(RENAME "${out}.tmp" "${out}")

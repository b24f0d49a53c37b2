# Build time: lld, unity builds of the libraries and tools, and a precompiled GoogleTest for the
# tests.
#
#   qm_use_lld()                      links the targets made after it with lld where it is installed

# A unity build (-DCMAKE_UNITY_BUILD=ON, as the CI's sanitizer and fuzz builds are made) compiles
# batches of sources as one file, parsing the shared headers once per batch instead of once per
# source. Sources whose file-local names meet another source's in a batch are compiled on their
# own. The test programs stay out of it: their many file-local helpers of the same names would
# make that list long and every new test a risk; they share a precompiled header instead.
#
#
#   qm_unity_skip_clashing(<folder>)  marks the clashing sources for the targets made in <folder>
#   qm_test_build_speed(<target>...)  keeps test programs out of unity builds and gives
#                                     them the precompiled header

# Sources are listed from the source root.
set(QM_UNITY_SKIP
  # Xlib's macros (None, Bool, Status) break Bullet's and our own names.
  platform/os/WindowByTitle.cpp
  platform/gpu/GlxConnection.cpp
  platform/gpu/DriverPreload.cpp
  # File-local colours, constants and script helpers of the same name.
  game/stage/MainPhase.cpp
  game/stage/MainPhaseDraw.cpp
  game/stage/MainPhaseHud.cpp
  game/stage/MainPhasePause.cpp
  game/stage/MainPhasePauseDraw.cpp
  game/stage/StageCamera.cpp
  game/stage/StageLight.cpp
  game/stage/agent/EnemyAgent.cpp
  game/stage/agent/PlayerAgent.cpp
  game/stage/script/AgentMotionFunctions.cpp
  game/stage/script/AgentStatusFunctions.cpp
  game/stage/script/EventAgentFunctions.cpp
  game/stage/script/EventStageFunctions.cpp)

function(qm_unity_skip_clashing folder)
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  get_filename_component(root ${root} ABSOLUTE)
  set(files)
  foreach(source ${QM_UNITY_SKIP})
    list(APPEND files ${root}/${source})
  endforeach()
  set_source_files_properties(${files} DIRECTORY ${folder} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The headers nearly every test source includes.
set(QM_TEST_PRECOMPILED <gtest/gtest.h> <algorithm> <cmath> <cstdlib> <cstring> <functional> <memory>
  <set> <string> <vector>)

# Test programs of a few sources gain nothing from a header compiled for them alone.
set(QM_TEST_PRECOMPILE_MIN_SOURCES 8)

function(qm_test_build_speed)
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    # The cases' own code is tables and checks: compiled without optimisation and with line
    # tables only, it builds in about half the time; the game and layers they call keep the
    # build's flags.
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0 -g1>)
    get_target_property(sources ${target} SOURCES)
    list(LENGTH sources count)
    # ccache passes over every source compiled with a precompiled header: a build through it
    # keeps the plain includes, and its cache.
    if(count GREATER_EQUAL QM_TEST_PRECOMPILE_MIN_SOURCES AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
      target_precompile_headers(${target} PRIVATE ${QM_TEST_PRECOMPILED})
    endif()
  endforeach()
endfunction()

# lld links the programs, debug information and all, several times faster than the default linker.
option(QM_USE_LLD "Link with lld where it is installed" ON)
macro(qm_use_lld)
  if(QM_USE_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld QM_HAVE_LLD)
    if(QM_HAVE_LLD)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
endmacro()

# The program's version: the project's version, and on a build that is not the tagged
# release v<version> also the commit it was built from, as semantic versioning's build
# metadata: "1.0.0" on the tag, "1.0.0+g<12 hex digits>" elsewhere, with ".dirty" when the
# working tree has changes that are not committed. A tree without git is taken as the
# release itself. The result depends only on the commit, never on the time or the folder.
# It is worked out when the build tree is configured; release builds always configure afresh.
#
# Sets WORTSUCHE_VERSION, and WORTSUCHE_VERSION_MAJOR/MINOR/PATCH for the numeric fields.
# Also WORTSUCHE_SOURCE_DATE_EPOCH, the time that dated files of a release carry: the
# SOURCE_DATE_EPOCH of the environment if set, else the last commit's time, else 0.
include_guard(GLOBAL)

set(WORTSUCHE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(WORTSUCHE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(WORTSUCHE_VERSION_PATCH ${PROJECT_VERSION_PATCH})
set(WORTSUCHE_VERSION ${PROJECT_VERSION})

set(WORTSUCHE_SOURCE_DATE_EPOCH 0)
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" describe --exact-match --tags "--match=v${PROJECT_VERSION}" HEAD
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    RESULT_VARIABLE on_tag OUTPUT_QUIET ERROR_QUIET)
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    RESULT_VARIABLE no_commit OUTPUT_VARIABLE commit ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" status --porcelain --untracked-files=no
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE changes ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT no_commit EQUAL 0)
    message(FATAL_ERROR "version: ${PROJECT_SOURCE_DIR} is a git tree without a commit")
  endif()
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct HEAD
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE WORTSUCHE_SOURCE_DATE_EPOCH ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(metadata "")
  if(NOT on_tag EQUAL 0)
    set(metadata "g${commit}")
  endif()
  if(NOT changes STREQUAL "")
    if(metadata STREQUAL "")
      set(metadata "dirty")
    else()
      string(APPEND metadata ".dirty")
    endif()
  endif()
  if(NOT metadata STREQUAL "")
    string(APPEND WORTSUCHE_VERSION "+${metadata}")
  endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(WORTSUCHE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
endif()
if(NOT WORTSUCHE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "version: SOURCE_DATE_EPOCH must be a number of seconds, not "
                      "'${WORTSUCHE_SOURCE_DATE_EPOCH}'")
endif()
message(STATUS "wortsuche version ${WORTSUCHE_VERSION}")

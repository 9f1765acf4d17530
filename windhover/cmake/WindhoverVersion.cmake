# The shell's version, from the first release heading of its changelog: one place to change it.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md windhover_release
     REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+" LIMIT_COUNT 1)
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" WINDHOVER_VERSION "${windhover_release}")
if(NOT WINDHOVER_VERSION)
  message(FATAL_ERROR "windhover/CHANGELOG.md names no release (\"## <major>.<minor>.<patch>\")")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md)

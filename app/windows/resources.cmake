# The Windows resources of the executable, from the same configuration the build step reads:
# product name, version and company (the identifier's second part) for the version block, and
# the .ico file among the configured icon files for the application icon.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/windhover.conf.json kestrava_config)
string(JSON KESTRAVA_RC_PRODUCT GET "${kestrava_config}" productName)
string(JSON KESTRAVA_RC_VERSION GET "${kestrava_config}" version)
string(JSON kestrava_identifier GET "${kestrava_config}" identifier)

if(NOT KESTRAVA_RC_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "version \"${KESTRAVA_RC_VERSION}\" is not major.minor.patch")
endif()
set(KESTRAVA_RC_VERSION_MAJOR ${CMAKE_MATCH_1})
set(KESTRAVA_RC_VERSION_MINOR ${CMAKE_MATCH_2})
set(KESTRAVA_RC_VERSION_PATCH ${CMAKE_MATCH_3})

string(REPLACE "." ";" kestrava_identifier_parts "${kestrava_identifier}")
list(LENGTH kestrava_identifier_parts kestrava_identifier_length)
if(kestrava_identifier_length LESS 2)
  message(FATAL_ERROR "identifier \"${kestrava_identifier}\" has no company part")
endif()
list(GET kestrava_identifier_parts 1 KESTRAVA_RC_COMPANY)

string(JSON kestrava_icon_count LENGTH "${kestrava_config}" bundle icon)
set(KESTRAVA_RC_ICON "")
math(EXPR kestrava_icon_last "${kestrava_icon_count} - 1")
foreach(index RANGE ${kestrava_icon_last})
  string(JSON kestrava_icon GET "${kestrava_config}" bundle icon ${index})
  if(kestrava_icon MATCHES "\\.ico$")
    set(KESTRAVA_RC_ICON ${CMAKE_CURRENT_SOURCE_DIR}/${kestrava_icon})
  endif()
endforeach()
if(NOT KESTRAVA_RC_ICON)
  message(FATAL_ERROR "the configuration names no .ico file among its icons")
endif()
set(KESTRAVA_RC_MANIFEST ${CMAKE_CURRENT_SOURCE_DIR}/windows/kestrava_content_desktop.manifest)

set(kestrava_rc ${CMAKE_CURRENT_BINARY_DIR}/generated/resources.rc)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/resources.rc.in ${kestrava_rc} @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/windhover.conf.json)
set_source_files_properties(${kestrava_rc} PROPERTIES
                            OBJECT_DEPENDS "${KESTRAVA_RC_ICON};${KESTRAVA_RC_MANIFEST}")
target_sources(kestrava_content_desktop PRIVATE ${kestrava_rc})

# The image header: GUI subsystem 6.0, a 1 MiB stack and heap each committing 4 KiB, address
# randomisation with high entropy, no-execute, terminal-server aware, large-address aware,
# and a program-database record that names the file alone, not the build machine's path.
target_link_options(kestrava_content_desktop PRIVATE
  -mwindows
  LINKER:--subsystem,windows:6.0
  LINKER:--major-os-version,6,--minor-os-version,0
  LINKER:--tsaware LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat
  LINKER:--large-address-aware
  # One argument each: the linker reads "reserve,commit" as one value.
  "SHELL:-Xlinker --stack=0x100000,0x1000"
  "SHELL:-Xlinker --heap=0x100000,0x1000"
  LINKER:--pdb=${PROJECT_BINARY_DIR}/bin/kestrava_content_desktop.pdb
  LINKER:-Xlink=-pdbaltpath:kestrava_content_desktop.pdb)

# Reads what the installer packages say about the application from the one configuration
# file, so that names, versions and descriptions are never written twice. Sets, in the caller's
# scope:
#   PACKAGING_IDENTIFIER      reverse-domain identifier, the desktop entry's and metadata's id
#   PACKAGING_NAME            product name, the package name
#   PACKAGING_VERSION         three-part version
#   PACKAGING_TITLE           the main window's caption, the one-line summary
#   PACKAGING_DESCRIPTION     the package description
#   PACKAGING_AUTHORS         list of author names
#   PACKAGING_ICONS           absolute paths of the icon files, in the configured order
#   PACKAGING_RPM_RELEASE     RPM release
#   PACKAGING_WEBVIEW_INSTALL Windows: how the installer obtains the web-view runtime
#                             ("downloadBootstrapper" or "skip")
#   PACKAGING_WEBVIEW_SILENT  Windows: TRUE when that runs without asking
#   PACKAGING_INSTALL_MODE    Windows: "currentUser" or "perMachine"
# A missing or malformed required value stops the configure step with a message naming it.

set(packaging_config ${PROJECT_SOURCE_DIR}/app/windhover.conf.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging_config})
file(READ ${packaging_config} packaging_json)

# packaging_get(<var> <what it is> <key>...): a required text member.
function(packaging_get variable)
  string(JSON value ERROR_VARIABLE error GET "${packaging_json}" ${ARGN})
  if(error OR value STREQUAL "")
    string(JOIN "." key ${ARGN})
    message(FATAL_ERROR "${packaging_config}: \"${key}\" must be a non-empty text")
  endif()
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# packaging_get_optional(<var> <default> <key>...): a text member that may be absent or null.
function(packaging_get_optional variable default)
  string(JSON type ERROR_VARIABLE error TYPE "${packaging_json}" ${ARGN})
  if(error OR type STREQUAL "NULL")
    set(${variable} "${default}" PARENT_SCOPE)
    return()
  endif()
  string(JSON value GET "${packaging_json}" ${ARGN})
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# packaging_get_list(<var> <key>...): an array of texts.
function(packaging_get_list variable)
  string(JSON type ERROR_VARIABLE error TYPE "${packaging_json}" ${ARGN})
  string(JOIN "." key ${ARGN})
  if(error OR NOT type STREQUAL "ARRAY")
    message(FATAL_ERROR "${packaging_config}: \"${key}\" must be a list of texts")
  endif()
  string(JSON count LENGTH "${packaging_json}" ${ARGN})
  set(values "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON value GET "${packaging_json}" ${ARGN} ${i})
      list(APPEND values "${value}")
    endforeach()
  endif()
  set(${variable} "${values}" PARENT_SCOPE)
endfunction()

packaging_get(PACKAGING_IDENTIFIER identifier)
packaging_get(PACKAGING_NAME productName)
packaging_get(PACKAGING_VERSION version)
packaging_get(PACKAGING_TITLE app windows 0 title)
packaging_get(PACKAGING_DESCRIPTION package description)
packaging_get_list(PACKAGING_AUTHORS package authors)
packaging_get_optional(PACKAGING_RPM_RELEASE "1" bundle linux rpm release)

if(NOT PACKAGING_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "${packaging_config}: \"version\" must be major.minor.patch for the "
                      "packages, not \"${PACKAGING_VERSION}\"")
endif()
# Debian and RPM package names are lower-case letters, digits and - + . only.
if(NOT PACKAGING_NAME MATCHES "^[a-z0-9][a-z0-9.+-]+$")
  message(FATAL_ERROR "${packaging_config}: \"productName\" \"${PACKAGING_NAME}\" is not "
                      "usable as a package name (lower-case letters, digits, . + -)")
endif()

# Icon paths are relative to the configuration's folder.
packaging_get_list(packaging_icon_names bundle icon)
set(PACKAGING_ICONS "")
foreach(name IN LISTS packaging_icon_names)
  set(path ${PROJECT_SOURCE_DIR}/app/${name})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${packaging_config}: icon file \"${name}\" does not exist")
  endif()
  list(APPEND PACKAGING_ICONS ${path})
endforeach()

packaging_get_optional(PACKAGING_WEBVIEW_INSTALL "downloadBootstrapper"
                       bundle windows webviewInstallMode type)
packaging_get_optional(packaging_silent "true" bundle windows webviewInstallMode silent)
if(packaging_silent STREQUAL "ON" OR packaging_silent STREQUAL "true")
  set(PACKAGING_WEBVIEW_SILENT TRUE)
else()
  set(PACKAGING_WEBVIEW_SILENT FALSE)
endif()
packaging_get_optional(PACKAGING_INSTALL_MODE "currentUser" bundle windows nsis installMode)

# The Windows installer, made with NSIS from the cross-built executable: `installer` target.
# Included from packaging/CMakeLists.txt after settings.cmake.
find_program(MAKENSIS makensis REQUIRED)

if(NOT PACKAGING_INSTALL_MODE MATCHES "^(currentUser|perMachine)$")
  message(FATAL_ERROR "bundle.windows.nsis.installMode must be currentUser or perMachine, "
                      "not \"${PACKAGING_INSTALL_MODE}\"")
endif()
# The runtime can only be fetched when the installer runs: nothing of it is bundled.
if(NOT PACKAGING_WEBVIEW_INSTALL MATCHES "^(downloadBootstrapper|skip)$")
  message(FATAL_ERROR "bundle.windows.webviewInstallMode.type \"${PACKAGING_WEBVIEW_INSTALL}\" "
                      "is not supported: use downloadBootstrapper or skip")
endif()

# Texts inside NSIS double quotes: "$" starts a variable and "\"" ends the text.
function(nsis_escape variable text)
  string(REPLACE "$" "$$" text "${text}")
  string(REPLACE "\"" "$\\\"" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

nsis_escape(nsis_name "${PACKAGING_NAME}")
nsis_escape(nsis_title "${PACKAGING_TITLE}")
list(GET PACKAGING_AUTHORS -1 packaging_publisher)
nsis_escape(nsis_publisher "${packaging_publisher}")
string(JOIN ", " packaging_authors ${PACKAGING_AUTHORS})
nsis_escape(nsis_copyright "Copyright ${packaging_authors}")
list(FILTER PACKAGING_ICONS INCLUDE REGEX "\\.ico$")
list(GET PACKAGING_ICONS 0 nsis_icon)
set(nsis_outfile "${PROJECT_BINARY_DIR}/packages/${PACKAGING_NAME}_${PACKAGING_VERSION}_x64-setup.exe")

set(nsis_settings "!define PRODUCT_NAME \"${nsis_name}\"
!define PRODUCT_TITLE \"${nsis_title}\"
!define PRODUCT_VERSION \"${PACKAGING_VERSION}\"
!define PRODUCT_VERSION4 \"${PACKAGING_VERSION}.0\"
!define PRODUCT_PUBLISHER \"${nsis_publisher}\"
!define PRODUCT_COPYRIGHT \"${nsis_copyright}\"
!define IDENTIFIER \"${PACKAGING_IDENTIFIER}\"
!define EXECUTABLE \"$<TARGET_FILE:kestrava_content_desktop>\"
!define EXECUTABLE_NAME \"$<TARGET_FILE_NAME:kestrava_content_desktop>\"
!define ICON \"${nsis_icon}\"
!define OUTFILE \"${nsis_outfile}\"
")
if(PACKAGING_INSTALL_MODE STREQUAL "perMachine")
  string(APPEND nsis_settings "!define PER_MACHINE\n")
endif()
if(PACKAGING_WEBVIEW_INSTALL STREQUAL "downloadBootstrapper")
  string(APPEND nsis_settings "!define WEBVIEW_DOWNLOAD\n")
  if(PACKAGING_WEBVIEW_SILENT)
    string(APPEND nsis_settings "!define WEBVIEW_SILENT\n")
  endif()
endif()
set(nsis_settings_file ${CMAKE_CURRENT_BINARY_DIR}/windows/settings.nsh)
file(GENERATE OUTPUT ${nsis_settings_file} CONTENT "${nsis_settings}")

add_custom_target(installer
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packages
  COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DSETTINGS=${nsis_settings_file}
          ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer.nsi
  DEPENDS kestrava_content_desktop
  COMMENT "Making the Windows installer"
  VERBATIM)

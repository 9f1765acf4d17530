# The Linux packages: the executable and what it loads beside it, a desktop entry and icons that
# put it in a desktop's launcher, and the metadata a software centre lists it by. Included from
# packaging/CMakeLists.txt after settings.cmake.
include(GNUInstallDirs)

# Desktop entry values are strings where a backslash, a line feed and a tab must be escaped.
function(desktop_escape variable text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

function(xml_escape variable text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The program is started by name from the binary folder of the install prefix, which is on the
# PATH wherever a package puts it. It names itself by the product's name, and so its windows'
# class (their app id on Wayland): a dock matches the open window to its launcher by it.
set(DESKTOP_EXEC "$<TARGET_FILE_NAME:kestrava_content_desktop>")
set(DESKTOP_WM_CLASS "${PACKAGING_NAME}")
desktop_escape(DESKTOP_NAME "${PACKAGING_NAME}")
desktop_escape(DESKTOP_COMMENT "${PACKAGING_TITLE}")
xml_escape(XML_NAME "${PACKAGING_NAME}")
xml_escape(XML_SUMMARY "${PACKAGING_TITLE}")
xml_escape(XML_DESCRIPTION "${PACKAGING_DESCRIPTION}")
string(JOIN ", " packaging_developer ${PACKAGING_AUTHORS})
xml_escape(XML_DEVELOPER "${packaging_developer}")
# The release date is the day the package was built (SOURCE_DATE_EPOCH makes it reproducible).
string(TIMESTAMP RELEASE_DATE "%Y-%m-%d" UTC)

set(packaging_out ${CMAKE_CURRENT_BINARY_DIR}/linux)
foreach(file desktop-entry metainfo.xml)
  configure_file(linux/${file}.in ${packaging_out}/${file}.configured @ONLY)
endforeach()
set(desktop_file ${packaging_out}/${PACKAGING_IDENTIFIER}.desktop)
set(metainfo_file ${packaging_out}/${PACKAGING_IDENTIFIER}.metainfo.xml)
file(GENERATE OUTPUT ${desktop_file} INPUT ${packaging_out}/desktop-entry.configured)
file(GENERATE OUTPUT ${metainfo_file} INPUT ${packaging_out}/metainfo.xml.configured)

# The executable and its web-process extension are installed by windhover_add_app (app/).
install(FILES ${desktop_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Each PNG icon goes to the hicolor folder of the size its own header states; "@2x" files are
# the double-density images of half that size. Other formats are for other platforms.
foreach(icon IN LISTS PACKAGING_ICONS)
  if(NOT icon MATCHES "\\.png$")
    continue()
  endif()
  file(READ ${icon} header HEX LIMIT 24)
  if(NOT header MATCHES "^89504e470d0a1a0a........49484452(........)(........)")
    message(FATAL_ERROR "${icon} is not a PNG image")
  endif()
  math(EXPR width "0x${CMAKE_MATCH_1}")
  math(EXPR height "0x${CMAKE_MATCH_2}")
  if(NOT width EQUAL height)
    message(FATAL_ERROR "${icon} is ${width} x ${height}; launcher icons are square")
  endif()
  if(icon MATCHES "@2x\\.png$")
    math(EXPR size "${width} / 2")
    set(folder "${size}x${size}@2")
  else()
    set(folder "${width}x${width}")
  endif()
  list(APPEND packaging_owned_elsewhere /usr/share/icons/hicolor/${folder}
       /usr/share/icons/hicolor/${folder}/apps)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${folder}/apps
          RENAME ${PACKAGING_IDENTIFIER}.png)
endforeach()

# A package names its maintainer with an address; the configuration names authors only, so by
# default the last author (the organisation) answers at the domain of the reverse-domain
# identifier. A publisher sets its own with -DPACKAGE_MAINTAINER.
string(REPLACE "." ";" packaging_id_parts "${PACKAGING_IDENTIFIER}")
list(GET packaging_id_parts 0 packaging_tld)
list(GET packaging_id_parts 1 packaging_domain)
list(GET PACKAGING_AUTHORS -1 packaging_organisation)
set(PACKAGE_MAINTAINER "${packaging_organisation} <packages@${packaging_domain}.${packaging_tld}>"
    CACHE STRING "Name <address> of whoever maintains the Linux packages")
set(PACKAGING_MAINTAINER "${PACKAGE_MAINTAINER}")

# Debian wants its copyright file and a compressed changelog in the package's doc folder.
string(JOIN "\n " packaging_copyright_holders ${PACKAGING_AUTHORS})
string(TIMESTAMP packaging_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(linux/copyright.in ${packaging_out}/copyright @ONLY)
configure_file(linux/changelog.in ${packaging_out}/changelog @ONLY)
add_custom_command(
  OUTPUT ${packaging_out}/changelog.gz
  COMMAND gzip -9nc ${packaging_out}/changelog > ${packaging_out}/changelog.gz
  DEPENDS ${packaging_out}/changelog
  VERBATIM)
add_custom_target(packaging_changelog ALL DEPENDS ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PACKAGING_NAME})

set(CPACK_GENERATOR DEB RPM)
set(CPACK_PACKAGE_NAME ${PACKAGING_NAME})
set(CPACK_PACKAGE_VERSION ${PACKAGING_VERSION})
set(CPACK_PACKAGE_VENDOR "${packaging_developer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PACKAGING_TITLE}")
set(CPACK_PACKAGE_DESCRIPTION "${PACKAGING_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PACKAGING_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Dependencies come from the libraries the executable and the extension link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary is the synopsis line, the description the text below it, in lines that fit an
# 80-column terminal.
set(packaging_lines "")
set(packaging_line "")
string(REPLACE " " ";" packaging_words "${PACKAGING_DESCRIPTION}")
foreach(word IN LISTS packaging_words)
  string(LENGTH "${packaging_line} ${word}" length)
  if(packaging_line STREQUAL "")
    set(packaging_line "${word}")
  elseif(length GREATER 79)
    string(APPEND packaging_lines "${packaging_line}\n")
    set(packaging_line "${word}")
  else()
    string(APPEND packaging_line " ${word}")
  endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${packaging_lines}${packaging_line}")

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE ${PACKAGING_RPM_RELEASE})
set(CPACK_RPM_PACKAGE_GROUP "Applications/Multimedia")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${PACKAGING_DESCRIPTION}")
# No licence is configured: nothing is granted, as the copyright file says.
set(CPACK_RPM_PACKAGE_LICENSE "Proprietary")
# rpmbuild finds the shared-library dependencies itself.
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_PACKAGE_AUTOPROV ON)
# Folders other packages own stay out of this package's file list.
list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
     /usr/share/applications /usr/share/metainfo /usr/share/icons /usr/share/icons/hicolor
     /usr/share/doc ${packaging_owned_elsewhere})
include(CPack)

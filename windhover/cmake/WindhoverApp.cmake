# windhover_add_app(<target>
#     CONFIG <file>                 the app's configuration (its productName names its files)
#     [SOURCES <files>...]          the program's own sources; <target> is made an executable
#     [CAPABILITIES <files>...]     which windows may call which commands
#     [MANIFESTS <files>...]        permission manifests of the app's own services
#     [SERVICES <names>...]         the shell's optional services to link: dialog fs process updater
#     [FRONTEND <folder>]           the page's files; default: the configuration's build.frontendDist
#     [WINDOW_ICON <png>]           the windows' icon; default: the platform's
#     [NAMESPACE <ns>]              where build_context() is defined; default: <target>
#     [CONTEXT <name>]              the generated context as a library; default: <target>_context
#     [HEADER <name>]               the generated header's name; default: build_context.hpp)
#
# Runs the build step over the configuration, the capabilities, the shell's and the named
# services' manifests and the page, compiles the result into the CONTEXT library (with the header
# declaring build_context()), and links it, the services and the shell into <target>. On Linux
# the app's web-process extension is put beside the program in the build tree and installed
# with it into lib/<productName>/web-extensions/, so apps installed side by side each load the
# extension of the shell they were built with. `install` puts the program into bin/.
function(windhover_add_app target)
  cmake_parse_arguments(PARSE_ARGV 1 app ""
                        "CONFIG;FRONTEND;WINDOW_ICON;NAMESPACE;CONTEXT;HEADER"
                        "SOURCES;CAPABILITIES;MANIFESTS;SERVICES")
  if(app_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "windhover_add_app(${target}): unknown arguments ${app_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT app_CONFIG)
    message(FATAL_ERROR "windhover_add_app(${target}): CONFIG names the app's configuration")
  endif()
  foreach(default IN ITEMS "NAMESPACE;${target}" "CONTEXT;${target}_context"
                           "HEADER;build_context.hpp")
    list(GET default 0 key)
    list(GET default 1 value)
    if(NOT app_${key})
      set(app_${key} ${value})
    endif()
  endforeach()

  cmake_path(ABSOLUTE_PATH app_CONFIG BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${app_CONFIG})
  file(READ ${app_CONFIG} configuration)
  string(JSON product ERROR_VARIABLE error GET "${configuration}" productName)
  if(error OR product STREQUAL "")
    message(FATAL_ERROR "${app_CONFIG}: \"productName\" names the app and its installed files")
  endif()
  cmake_path(GET app_CONFIG PARENT_PATH config_folder)
  if(app_FRONTEND)
    cmake_path(ABSOLUTE_PATH app_FRONTEND BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    set(frontend_option --frontend ${app_FRONTEND})
  else()
    string(JSON dist ERROR_VARIABLE error GET "${configuration}" build frontendDist)
    if(error)
      message(FATAL_ERROR "${app_CONFIG}: \"build.frontendDist\" or FRONTEND names the page's folder")
    endif()
    cmake_path(ABSOLUTE_PATH dist BASE_DIRECTORY ${config_folder} NORMALIZE OUTPUT_VARIABLE app_FRONTEND)
    set(frontend_option "")
  endif()
  file(GLOB_RECURSE frontend_files CONFIGURE_DEPENDS ${app_FRONTEND}/*)

  get_property(shell_permissions GLOBAL PROPERTY WINDHOVER_PERMISSIONS_shell)
  file(GLOB manifests ${shell_permissions}/*.json)
  set(service_targets "")
  foreach(service IN LISTS app_SERVICES)
    if(NOT TARGET Windhover::${service})
      message(FATAL_ERROR "windhover_add_app(${target}): no service \"${service}\" in the shell")
    endif()
    get_property(permissions GLOBAL PROPERTY WINDHOVER_PERMISSIONS_${service})
    file(GLOB service_manifests ${permissions}/*.json)
    list(APPEND manifests ${service_manifests})
    list(APPEND service_targets Windhover::${service})
  endforeach()
  list(SORT manifests)
  foreach(list IN ITEMS CAPABILITIES MANIFESTS)
    list(TRANSFORM app_${list} PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  endforeach()
  list(APPEND manifests ${app_MANIFESTS})
  set(icon_option "")
  if(app_WINDOW_ICON)
    cmake_path(ABSOLUTE_PATH app_WINDOW_ICON BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    set(icon_option --window-icon ${app_WINDOW_ICON})
  endif()
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(platform windows)
  else()
    set(platform linux)
  endif()

  # Built alongside, the build step is a target to depend on; installed, it is a program.
  get_target_property(codegen Windhover::codegen ALIASED_TARGET)
  if(NOT codegen)
    set(codegen Windhover::codegen)
  endif()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  add_custom_command(
    OUTPUT ${generated}/context.gen.cpp ${generated}/include/${app_HEADER}
    COMMAND ${codegen}
            --config ${app_CONFIG}
            --capabilities ${app_CAPABILITIES}
            --manifests ${manifests}
            ${icon_option} ${frontend_option}
            --target ${platform}
            --namespace ${app_NAMESPACE}
            --output ${generated}/context.gen.cpp
            --header ${generated}/include/${app_HEADER}
    DEPENDS ${codegen} ${app_CONFIG} ${app_CAPABILITIES} ${manifests} ${frontend_files}
            ${app_WINDOW_ICON}
    COMMENT "Generating the application context of ${target}"
    VERBATIM)
  add_library(${app_CONTEXT} STATIC ${generated}/context.gen.cpp ${generated}/include/${app_HEADER})
  target_include_directories(${app_CONTEXT} PUBLIC ${generated}/include)
  target_link_libraries(${app_CONTEXT} PUBLIC Windhover::windhover)

  if(NOT TARGET ${target})
    add_executable(${target})
  endif()
  target_sources(${target} PRIVATE ${app_SOURCES})
  target_link_libraries(${target} PRIVATE ${service_targets} ${app_CONTEXT} Windhover::windhover)
  set_target_properties(${target} PROPERTIES WINDHOVER_PRODUCT_NAME ${product})
  install(TARGETS ${target} RUNTIME DESTINATION bin)

  if(TARGET Windhover::web_extension)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/web-extensions
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Windhover::web_extension>
              $<TARGET_FILE_DIR:${target}>/web-extensions/
      VERBATIM)
    # Built alongside, it is installed as a target, so that an installer's strip step reaches it.
    get_target_property(extension Windhover::web_extension ALIASED_TARGET)
    if(extension)
      install(TARGETS ${extension} LIBRARY DESTINATION lib/${product}/web-extensions)
    else()
      install(IMPORTED_RUNTIME_ARTIFACTS Windhover::web_extension
              LIBRARY DESTINATION lib/${product}/web-extensions)
    endif()
  endif()
endfunction()

# What the shell is built on, found the same way whether it is built alone or inside a project
# that uses it. A project that has found one already (the Windows cross build brings its own
# Brotli and JSON) is not asked again. Global, so that a project's own targets can link them too.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  foreach(module IN ITEMS "BROTLI;libbrotlienc libbrotlidec" "GTK;gtk+-3.0" "WEBKIT;webkit2gtk-4.1"
                          "WEBKIT_EXTENSION;webkit2gtk-web-extension-4.1")
    list(GET module 0 prefix)
    list(GET module 1 names)
    if(NOT TARGET PkgConfig::${prefix})
      string(REPLACE " " ";" names "${names}")
      pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${names})
    endif()
  endforeach()
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  find_package(nlohmann_json 3 REQUIRED GLOBAL)
endif()
find_package(Threads REQUIRED GLOBAL)

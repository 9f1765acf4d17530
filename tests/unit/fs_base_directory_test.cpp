#include <gtest/gtest.h>

#include <windhover/base_directory.hpp>

namespace {

using windhover::base_directory_from_variable;
using windhover::BaseDirectory;

TEST(BaseDirectoryVariables, EveryVariableNamesItsDirectory) {
    const std::pair<std::string_view, BaseDirectory> cases[] = {
        {"$APPCONFIG", BaseDirectory::app_config},
        {"$APPDATA", BaseDirectory::app_data},
        {"$APPLOCALDATA", BaseDirectory::app_local_data},
        {"$APPCACHE", BaseDirectory::app_cache},
        {"$APPLOG", BaseDirectory::app_log},
        {"$AUDIO", BaseDirectory::audio},
        {"$CACHE", BaseDirectory::cache},
        {"$CONFIG", BaseDirectory::config},
        {"$DATA", BaseDirectory::data},
        {"$DESKTOP", BaseDirectory::desktop},
        {"$DOCUMENT", BaseDirectory::document},
        {"$DOWNLOAD", BaseDirectory::download},
        {"$EXE", BaseDirectory::executable},
        {"$FONT", BaseDirectory::font},
        {"$HOME", BaseDirectory::home},
        {"$LOCALDATA", BaseDirectory::local_data},
        {"$LOG", BaseDirectory::log},
        {"$PICTURE", BaseDirectory::picture},
        {"$PUBLIC", BaseDirectory::public_share},
        {"$RESOURCE", BaseDirectory::resource},
        {"$RUNTIME", BaseDirectory::runtime},
        {"$TEMP", BaseDirectory::temp},
        {"$TEMPLATE", BaseDirectory::template_},
        {"$VIDEO", BaseDirectory::video},
    };
    for (const auto& [variable, directory] : cases)
        EXPECT_EQ(base_directory_from_variable(variable), directory) << variable;
}

TEST(BaseDirectoryVariables, AnythingElseIsUnknown) {
    for (const std::string_view text : {"", "$", "APPDATA", "$appdata", "$AppData", "$APPDATA/",
                                        "$APPDATA ", "$APP", "$EXECUTABLE", "$APPDATAX"})
        EXPECT_EQ(base_directory_from_variable(text), std::nullopt) << text;
}

}  // namespace

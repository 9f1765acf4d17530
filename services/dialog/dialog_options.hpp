#pragma once
// Reading dialog requests from a call's arguments.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>
#include <windhover/dialogs.hpp>

namespace windhover::dialog {

[[nodiscard]] std::expected<MessageDialog, std::string> message_from(const nlohmann::json& args);
[[nodiscard]] std::expected<FileDialog, std::string> file_dialog_from(const nlohmann::json& args);

}  // namespace windhover::dialog

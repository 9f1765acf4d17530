#include <array>

#include "commands.hpp"
#include "fs.hpp"

namespace windhover::fs {
namespace {

using Handler = Result (*)(Host&, const Call&);

constexpr std::array<std::pair<std::string_view, Handler>, 6> handlers{{
    {"read_dir", &read_directory},
    {"read_file", &read_file},
    {"read_text_file", &read_text_file},
    {"read_text_file_lines", &open_lines},
    {"read_text_file_lines_next", &next_line},
    {"exists", &path_exists},
}};

class FsService final : public Service {
  public:
    [[nodiscard]] std::string_view name() const override { return "fs"; }

    [[nodiscard]] std::expected<void, std::string> initialise(
        Host& host, const std::optional<nlohmann::json>& settings) override {
        if (settings && !settings->is_null() && !(settings->is_object() && settings->empty()))
            return std::unexpected(std::string("the fs service takes no settings"));
        host_ = &host;
        host.on_page_end([this](PageId page) { quota_.forget(page); });
        return {};
    }

    [[nodiscard]] std::vector<Command> commands() override {
        std::vector<Command> commands{{"mkdir", Runs::on_worker, answer([this](Call&& call) {
                                           return make_directory(*host_, call, quota_);
                                       })}};
        for (const auto& [command, handler] : handlers)
            commands.push_back({command, Runs::on_worker, answer([this, handler](Call&& call) {
                                    return handler(*host_, call);
                                })});
        return commands;
    }

  private:
    Host* host_ = nullptr;
    DirectoryQuota quota_;
};

}  // namespace

std::unique_ptr<Service> make() {
    return std::make_unique<FsService>();
}

}  // namespace windhover::fs

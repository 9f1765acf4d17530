#pragma once
// A platform for tests that build the shell's services only to look at them: nothing it is asked
// does anything, and nothing that needs a real one may run against it.

#include <cstdlib>

#include "platform/platform.hpp"

namespace windhover::testing {

class UnusedPlatform final : public Platform,
                             Loop,
                             Windows,
                             Transport,
                             Directories,
                             Menus,
                             Displays,
                             ImageDecoder,
                             DevTools {
  public:
    Loop& loop() override { return *this; }
    Windows& windows() override { return *this; }
    Transport& transport() override { return *this; }
    Dialogs& dialogs() override { std::abort(); }
    Directories& directories() override { return *this; }
    Menus& menus() override { return *this; }
    Displays& displays() override { return *this; }
    ImageDecoder& images() override { return *this; }
    DevTools& devtools() override { return *this; }
    bool handed_over() const override { return false; }

  private:
    int run() override { return 0; }
    void quit(int) override {}
    void post(std::function<void()>) override {}
    void set_default_icon(const Icon&) override {}
    Expected<void> create_window(const WindowConfig&, const PageSetup&) override {
        return unused();
    }
    std::vector<std::string> window_labels() const override { return {}; }
    std::optional<WindowState> window_state(std::string_view) const override {
        return std::nullopt;
    }
    bool act(std::string_view, WindowAction) override { return false; }
    std::string app_url(std::string_view) const override { return {}; }
    bool call_back(PageId, std::uint64_t, CallBack) override { return false; }
    Expected<std::filesystem::path> directory(BaseDirectory) const override { return unused(); }
    bool set_menu_bar(std::string_view, std::shared_ptr<MenuNode>) override { return false; }
    std::shared_ptr<MenuNode> menu_bar(std::string_view) const override { return nullptr; }
    void refresh_menus() override {}
    Expected<void> popup_menu(std::string_view, std::shared_ptr<MenuNode>,
                              std::optional<Position>) override {
        return unused();
    }
    std::vector<Monitor> monitors() const override { return {}; }
    std::optional<Monitor> window_monitor(std::string_view) const override { return std::nullopt; }
    Expected<Position> cursor_position() const override { return unused(); }
    Expected<Image> decode(std::span<const std::uint8_t>, std::stop_token) const override {
        return unused();
    }
    Expected<bool> toggle_devtools(std::string_view) override { return unused(); }

    static std::unexpected<Error> unused() { return internal_error("unused"); }
};

}  // namespace windhover::testing

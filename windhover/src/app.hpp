#pragma once
// The running application: the context, the services by name, the runtime, and the bridge that
// carries page script's calls to the services after the Authority has let them through.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/event_bus.hpp"
#include "core/task_pool.hpp"
#include "runtime.hpp"
#include "windhover/builder.hpp"
#include "windhover/host.hpp"

namespace windhover {

class App final : public Host, public RuntimeEvents {
  public:
    App(Context context, std::string bridge_key);
    ~App() override;

    // The build sequence: event loop, built-in services, registered services, windows.
    [[nodiscard]] std::expected<void, std::string> launch(
        std::vector<std::unique_ptr<Service>> registered);
    [[nodiscard]] int run();

    // Host
    [[nodiscard]] const Context& context() const override { return context_; }
    [[nodiscard]] std::expected<std::filesystem::path, std::string> directory(
        BaseDirectory which) const override;
    [[nodiscard]] ResourceTable& resources() override { return resources_; }
    [[nodiscard]] Dialogs& dialogs() override { return runtime_->dialogs(); }
    [[nodiscard]] Events& events() override { return events_; }
    void post(std::function<void()> task) override { runtime_->post(std::move(task)); }
    void exit(int code) override;
    void restart() override;

    [[nodiscard]] Runtime& runtime() { return *runtime_; }

    // RuntimeEvents
    void on_message(IncomingMessage message) override;
    SchemeResponse on_scheme_request(const SchemeRequest& request) override;
    void on_window_event(const WindowEvent& event) override;
    void on_menu_activated(const MenuActivation& activation) override;

  private:
    struct Registered {
        std::unique_ptr<Service> service;
        std::unordered_map<std::string, Command> commands;
    };

    [[nodiscard]] std::expected<void, std::string> add(std::unique_ptr<Service> service);
    [[nodiscard]] std::string page_script() const;
    void dispatch(IncomingMessage&& message);
    [[nodiscard]] Respond responder(std::function<void(std::string)> reply, std::string webview);
    [[nodiscard]] SchemeResponse redeem(std::string_view token, const std::string& webview);

    Context context_;
    std::string bridge_key_;
    std::unique_ptr<Runtime> runtime_;
    std::vector<Registered> services_;
    std::unordered_map<std::string, std::size_t> by_name_;
    ResourceTable resources_;
    EventBus events_;

    struct ByteReply {
        std::string webview;
        Bytes bytes;
    };
    std::mutex byte_replies_mutex_;
    std::map<std::string, ByteReply, std::less<>> byte_replies_;

    TaskPool workers_{2};  // last, so its threads stop before the state they use goes
};

}  // namespace windhover

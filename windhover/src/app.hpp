#pragma once
// The running application: launch, the services by name, and the services' host. Calls from page
// script come through the platform's transport and a web view's page session to the bridge's
// dispatcher, which asks the Authority and finds the command here.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/bridge.hpp"
#include "core/event_bus.hpp"
#include "core/task_pool.hpp"
#include "core/web_policy.hpp"
#include "platform/platform.hpp"
#include "windhover/builder.hpp"
#include "windhover/error.hpp"
#include "windhover/host.hpp"

namespace windhover {

class App final : public Host, public PlatformEvents {
  public:
    explicit App(Context context);
    ~App() override;

    // The build sequence: event loop, built-in services, registered services, windows.
    [[nodiscard]] Expected<void> launch(std::vector<ServiceFactory> registered);
    [[nodiscard]] int run();

    // Host
    [[nodiscard]] const Context& context() const override { return context_; }
    [[nodiscard]] Expected<std::filesystem::path> directory(BaseDirectory which) const override;
    [[nodiscard]] ResourceTable& resources() override { return resources_; }
    [[nodiscard]] PageBudget& budget() override { return budget_; }
    [[nodiscard]] Dialogs& dialogs() override { return platform_->dialogs(); }
    [[nodiscard]] Events& events() override { return events_; }
    [[nodiscard]] ByteBuffer byte_buffer(std::size_t size) override {
        return platform_->transport().byte_buffer(size);
    }
    // Work posted once the platform has begun to go (its windows closing, their pages ending and
    // their dialogs answering) is dropped: no loop is left to run it, nor a platform to act on.
    void post(std::function<void()> task) override {
        if (platform_) platform_->loop().post(std::move(task));
    }
    void exit(int code) override;
    [[nodiscard]] Expected<void> start_instance() override;
    bool call_back(PageId page, std::uint64_t callback, nlohmann::json payload) override;
    void on_page_end(std::function<void(PageId)> listener) override;

    [[nodiscard]] Platform& platform() { return *platform_; }

    // PlatformEvents
    void on_call(bridge::Incoming call, bridge::Reply reply) override;
    void on_page_start(PageId page, std::string key) override;
    void on_page_end(PageId page) override;
    [[nodiscard]] std::optional<Bytes> asset(std::string_view path) override;
    void on_window_event(const WindowEvent& event) override;
    void on_menu_activated(const MenuActivation& activation) override;

  private:
    struct Registered {
        std::string name;
        std::unique_ptr<Service> service;
        std::unordered_map<std::string, Command> commands;
    };

    [[nodiscard]] Expected<void> add(const ServiceFactory& factory);
    [[nodiscard]] std::string page_script() const;
    [[nodiscard]] bridge::Found find(std::string_view service, std::string_view command) const;
    // Hands a counted call-back to the transport, on the event loop; false when the page has gone.
    bool deliver(PageId page, std::uint64_t callback, CallBack call_back);

    Context context_;
    // The shell's rules with the configuration's response headers; the platform refers to it.
    WebPolicy policy_;
    std::unique_ptr<Platform> platform_;
    std::vector<Registered> services_;
    std::unordered_map<std::string, std::size_t> by_name_;
    PageBudget budget_;  // every page's, as long as the page lives
    ResourceTable resources_;
    std::vector<std::function<void(PageId)>> page_end_listeners_;
    EventBus events_;
    bridge::Dispatcher dispatcher_;

    TaskPool workers_{2};  // last, so its threads stop before the state they use goes
};

}  // namespace windhover

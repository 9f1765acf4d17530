#include "app.hpp"
#include "windhover/error.hpp"

#include "core/bridge_protocol.hpp"
#include "platform/system.hpp"
#include "services/builtin.hpp"

namespace windhover {
App::App(Context context)
    : context_(std::move(context)),
      events_(budget_,
              [this](PageId page, std::uint64_t callback, CallBack call_back) {
                  return deliver(page, callback, std::move(call_back));
              }),
      dispatcher_(
          context_.capabilities,
          [this](std::string_view service, std::string_view command) {
              return find(service, command);
          },
          [this](std::function<void()> task) { post(std::move(task)); },
          [this](PageId page, TaskPool::Task task) { workers_.submit(page, std::move(task)); },
          budget_) {}

App::~App() {
    // Workers first: a task still running may post to the loop or answer a page. Then the
    // platform, whose pages end while everything they report to still exists.
    workers_.stop();
    platform_.reset();
}

Expected<void> App::launch(std::vector<ServiceFactory> registered) {
    policy_ = web_policy();
    policy_.headers = context_.config.app.security.headers;
    auto platform = Platform::create(*this, {.identifier = context_.config.identifier,
                                             .name = context_.config.product_name,
                                             .policy = &policy_});
    if (!platform) return std::unexpected(platform.error());
    platform_ = std::move(*platform);
    if (platform_->handed_over()) return {};
    context_.assets.setup();
    if (context_.default_icon) platform_->windows().set_default_icon(*context_.default_icon);

    for (const auto& service : builtin_services(*platform_, events_))
        if (auto added = add(service); !added) return added;
    for (const auto& service : registered)
        if (auto added = add(service); !added) return added;

    const PageSetup page{.startup_script = page_script()};
    for (const auto& window : context_.config.app.windows) {
        if (!window.create) continue;
        if (auto created = platform_->windows().create_window(window, page); !created)
            return std::unexpected(in(quoted("window", window.label), std::move(created.error())));
    }
    return {};
}

Expected<void> App::add(const ServiceFactory& factory) {
    const auto context = "service " + factory.name;
    if (by_name_.contains(factory.name)) return refused(context + ": registered twice");

    std::optional<nlohmann::json> settings;
    if (const auto text = context_.config.settings_of(factory.name)) {
        auto parsed = nlohmann::json::parse(*text, nullptr, false);
        if (parsed.is_discarded())
            return bad_argument(context + ": its settings are not valid JSON");
        settings = std::move(parsed);
    }
    auto service = factory.make(*this, settings ? &*settings : nullptr);
    if (!service) return std::unexpected(in(context, std::move(service.error())));

    Registered entry{.name = factory.name, .service = std::move(*service), .commands = {}};
    for (auto& command : entry.service->commands())
        entry.commands.emplace(std::string(command.name), std::move(command));
    by_name_.emplace(factory.name, services_.size());
    services_.push_back(std::move(entry));
    return {};
}

std::string App::page_script() const {
    std::string script;
    for (const auto& entry : services_) {
        const auto own = entry.service->startup_script();
        if (own.empty()) continue;
        if (!script.empty()) script += "\n;";
        script += own;
    }
    // Last of the shell's scripts and before the page's own: nothing the page runs can then
    // add to or change what every object inherits.
    if (context_.config.app.security.freeze_prototype) {
        if (!script.empty()) script += "\n;";
        script += "Object.freeze(Object.prototype);";
    }
    return script;
}

int App::run() {
    return platform_->loop().run();
}

Expected<std::filesystem::path> App::directory(BaseDirectory which) const {
    return platform_->directories().directory(which);
}

void App::exit(int code) {
    post([this, code] { platform_->loop().quit(code); });
}

Expected<void> App::start_instance() {
    if (!relaunch_self()) return platform_error("the new instance could not be started");
    return {};
}

bool App::call_back(PageId page, std::uint64_t callback, nlohmann::json payload) {
    auto counted = call_back_to(budget_, page, "",
                                std::make_shared<const SharedText>(bridge::encode_json(payload)));
    return counted && deliver(page, callback, std::move(*counted));
}

bool App::deliver(PageId page, std::uint64_t callback, CallBack call_back) {
    if (!dispatcher_.page_alive(page) || !platform_) return false;
    post([this, page, callback, held = std::make_shared<CallBack>(std::move(call_back))] {
        platform_->transport().call_back(page, callback, std::move(*held));
    });
    return true;
}

void App::on_page_end(std::function<void(PageId)> listener) {
    page_end_listeners_.push_back(std::move(listener));
}

void App::on_page_start(PageId page, std::string key) {
    dispatcher_.page_started(page, std::move(key));
}

void App::on_page_end(PageId page) {
    dispatcher_.page_ended(page);
    workers_.drop_page(page);
    resources_.drop_page(page);
    events_.drop_page(page);
    for (const auto& listener : page_end_listeners_) listener(page);
}

bridge::Found App::find(std::string_view service, std::string_view command) const {
    const auto entry = by_name_.find(std::string(service));
    if (entry == by_name_.end()) return {};
    const auto& commands = services_[entry->second].commands;
    const auto it = commands.find(std::string(command));
    return {.service = true, .command = it == commands.end() ? nullptr : &it->second};
}

void App::on_call(bridge::Incoming call, bridge::Reply reply) {
    dispatcher_.dispatch(std::move(call), std::move(reply));
}

void App::on_window_event(const WindowEvent& event) {
    switch (event.kind) {
        case WindowEventKind::focus:
            return events_.emit_shell("window-focus",
                                      {{"window", event.label}, {"focused", event.focused}});
        case WindowEventKind::theme:
            return events_.emit_shell("theme-changed",
                                      {{"window", event.label},
                                       {"theme", event.theme == Theme::dark ? "dark" : "light"}});
        case WindowEventKind::close_requested:
            return events_.emit_shell("close-requested", {{"window", event.label}});
    }
}

// An item reaches only the page that built it.
void App::on_menu_activated(const MenuActivation& activation) {
    const auto& item = *activation.item;
    nlohmann::json payload{{"id", item.id}, {"rid", item.rid}, {"window", activation.window}};
    if (item.kind == MenuKind::check) payload["checked"] = item.checked;
    events_.emit_shell_to_page(item.owner, "menu", payload);
}

std::optional<Bytes> App::asset(std::string_view path) {
    return context_.assets.get(path);
}

}  // namespace windhover

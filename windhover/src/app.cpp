#include "app.hpp"

#include <atomic>
#include <exception>

#include "bridge_script.hpp"
#include "core/argument_check.hpp"
#include "core/bridge_protocol.hpp"
#include "core/random_token.hpp"
#include "core/relaunch.hpp"
#include "services/builtin.hpp"

namespace windhover {
namespace {

constexpr std::string_view fetch_prefix = "/__windhover/fetch/";

struct MediaType {
    std::string_view extension;
    std::string_view type;
};

constexpr MediaType media_types[] = {
    {".html", "text/html"},        {".htm", "text/html"},    {".js", "text/javascript"},
    {".mjs", "text/javascript"},   {".css", "text/css"},     {".json", "application/json"},
    {".svg", "image/svg+xml"},     {".png", "image/png"},    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},       {".gif", "image/gif"},    {".webp", "image/webp"},
    {".ico", "image/x-icon"},      {".woff2", "font/woff2"}, {".woff", "font/woff"},
    {".wasm", "application/wasm"}, {".txt", "text/plain"},
};

std::string_view media_type(std::string_view key) {
    for (const auto& [extension, type] : media_types)
        if (key.ends_with(extension)) return type;
    return "application/octet-stream";
}

// A command that names its arguments hears no call naming others.
std::function<void(Call&&, Respond)> checking_arguments(
    std::vector<std::string_view> known, std::function<void(Call&&, Respond)> handler) {
    return [known = std::move(known), handler = std::move(handler)](Call&& call, Respond respond) {
        if (auto checked = check_argument_names(call.args, known); !checked)
            return respond(std::unexpected(checked.error()));
        handler(std::move(call), std::move(respond));
    };
}

SchemeResponse not_found() {
    return {.status = 404,
            .content_type = "text/plain",
            .body = {'n', 'o', 't', ' ', 'f', 'o', 'u', 'n', 'd'}};
}

}  // namespace

App::App(Context context, std::string bridge_key)
    : context_(std::move(context)),
      bridge_key_(std::move(bridge_key)),
      events_([](PageId, std::uint64_t, const nlohmann::json&) { return false; }) {}

App::~App() = default;

std::expected<void, std::string> App::launch(std::vector<std::unique_ptr<Service>> registered) {
    auto runtime = Runtime::create(*this, context_.config.identifier);
    if (!runtime) return std::unexpected(runtime.error());
    runtime_ = std::move(*runtime);
    context_.assets.setup();
    if (context_.default_icon) runtime_->set_default_icon(*context_.default_icon);

    for (auto& service : make_builtin_services(*runtime_, events_))
        if (auto added = add(std::move(service)); !added) return added;
    for (auto& service : registered)
        if (auto added = add(std::move(service)); !added) return added;

    const PageSetup page{.startup_script = page_script()};
    for (const auto& window : context_.config.app.windows) {
        if (!window.create) continue;
        if (auto created = runtime_->create_window(window, page); !created)
            return std::unexpected("window \"" + std::string(window.label) +
                                   "\": " + created.error());
    }
    return {};
}

std::expected<void, std::string> App::add(std::unique_ptr<Service> service) {
    const std::string name(service->name());
    if (by_name_.contains(name)) return std::unexpected("service " + name + ": registered twice");

    std::optional<nlohmann::json> settings;
    if (const auto text = context_.config.settings_of(name)) {
        auto parsed = nlohmann::json::parse(*text, nullptr, false);
        if (parsed.is_discarded())
            return std::unexpected("service " + name + ": its settings are not valid JSON");
        settings = std::move(parsed);
    }
    if (auto initialised = service->initialise(*this, settings); !initialised)
        return std::unexpected("service " + name + ": " + initialised.error());

    Registered entry{.service = std::move(service), .commands = {}};
    for (auto& command : entry.service->commands()) {
        if (command.checked)
            command.handler = checking_arguments(command.arguments, std::move(command.handler));
        entry.commands.emplace(std::string(command.name), std::move(command));
    }
    by_name_.emplace(name, services_.size());
    services_.push_back(std::move(entry));
    return {};
}

std::string App::page_script() const {
    std::string script = bridge_script(bridge_key_);
    for (const auto& entry : services_) {
        const auto own = entry.service->startup_script();
        if (own.empty()) continue;
        script += "\n;";
        script += own;
    }
    return script;
}

int App::run() {
    return runtime_->run();
}

std::expected<std::filesystem::path, std::string> App::directory(BaseDirectory which) const {
    return runtime_->directory(which);
}

void App::exit(int code) {
    runtime_->post([this, code] { runtime_->quit(code); });
}

void App::restart() {
    runtime_->post([this] {
        // The new instance starts before this one ends, so a failure to start leaves the user
        // with the running one rather than with nothing.
        if (relaunch_self()) runtime_->quit(0);
    });
}

void App::on_message(IncomingMessage message) {
    const auto reply = message.reply;
    try {
        dispatch(std::move(message));
    } catch (const std::exception& error) {
        // Nothing a page sends may take the shell down; the call just fails.
        reply(bridge::encode_error(std::string("internal error: ") + error.what()));
    }
}

void App::dispatch(IncomingMessage&& message) {
    auto request = bridge::decode_request(message.text);
    if (!request) return message.reply(bridge::encode_error(request.error()));

    const Caller caller{.window = message.window,
                        .webview = message.webview,
                        .origin = message.origin,
                        .url = message.url};
    // Without this run's key the caller is not the shell's own start-up script in the app's
    // own page, whatever it claims.
    if (!tokens_equal(request->key, bridge_key_))
        return message.reply(
            bridge::encode_error("Command " + request->command + " not allowed by ACL"));

    auto grants = context_.capabilities.authorize_call(request->command, caller);
    if (!grants) return message.reply(bridge::encode_error(grants.error()));

    const auto name = bridge::split_command(request->command);
    if (!name) return message.reply(bridge::encode_error(name.error()));
    const auto service = by_name_.find(std::string(name->service));
    if (service == by_name_.end())
        return message.reply(
            bridge::encode_error("plugin " + std::string(name->service) + " not found"));
    auto& entry = services_[service->second];
    const auto command = entry.commands.find(std::string(name->command));
    if (command == entry.commands.end())
        return message.reply(
            bridge::encode_error("Command " + std::string(name->command) + " not found"));

    Call call{.service = std::string(name->service),
              .command = std::string(name->command),
              .args = std::move(request->args),
              .body = {},
              .caller = caller,
              .grants = std::move(*grants)};
    auto respond = responder(std::move(message.reply), message.webview);
    const auto& handler = command->second.handler;
    auto task = [&handler, call = std::move(call), respond]() mutable {
        try {
            handler(std::move(call), respond);
        } catch (const std::exception& error) {
            respond(std::unexpected(std::string("internal error: ") + error.what()));
        }
    };
    if (command->second.runs == Runs::on_worker)
        workers_.submit(std::move(task));
    else
        task();
}

Respond App::responder(std::function<void(std::string)> reply, std::string webview) {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    return [this, answered, reply = std::move(reply), webview = std::move(webview)](Result result) {
        if (answered->exchange(true)) return;  // a result counts once
        std::string text;
        if (!result) {
            text = bridge::encode_error(result.error());
        } else if (auto* json = std::get_if<nlohmann::json>(&*result)) {
            text = bridge::encode_value(*json);
        } else {
            auto token = random_token();
            if (!token) {
                text = bridge::encode_error(token.error());
            } else {
                auto& bytes = std::get<Bytes>(*result);
                text = bridge::encode_bytes(*token, bytes.size());
                std::scoped_lock lock(byte_replies_mutex_);
                byte_replies_.emplace(*token, ByteReply{webview, std::move(bytes)});
            }
        }
        runtime_->post([reply, text = std::move(text)] { reply(text); });
    };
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

SchemeResponse App::on_scheme_request(const SchemeRequest& request) {
    if (request.path.starts_with(fetch_prefix))
        return redeem(std::string_view(request.path).substr(fetch_prefix.size()), request.webview);
    if (request.method != "GET") return not_found();
    auto body = context_.assets.get(request.path);
    if (!body) return not_found();
    return {.status = 200,
            .content_type = std::string(media_type(request.path)),
            .body = std::move(*body)};
}

// A byte reply is handed out once, and only to the web view whose call produced it.
SchemeResponse App::redeem(std::string_view token, const std::string& webview) {
    std::scoped_lock lock(byte_replies_mutex_);
    const auto it = byte_replies_.find(token);
    if (it == byte_replies_.end() || it->second.webview != webview) return not_found();
    SchemeResponse response{.status = 200,
                            .content_type = "application/octet-stream",
                            .body = std::move(it->second.bytes)};
    byte_replies_.erase(it);
    return response;
}

}  // namespace windhover

#include "dialog/dialog.hpp"

#include <windhover/host.hpp>
#include <windhover/page_dialogs.hpp>

#include "dialog/dialog_options.hpp"

namespace windhover::dialog {
namespace {

using nlohmann::json;

// alert sends the message's string form and returns at once; confirm answers a promise of
// whether the user pressed Ok. prompt stays the web view's own.
constexpr std::string_view replace_alert_and_confirm = R"js((() => {
  const invoke = window.__WINDHOVER_INTERNALS__.invoke;
  window.alert = (message) => {
    invoke("plugin:dialog|message", { message: String(message) }).catch(() => {});
  };
  window.confirm = (message) =>
    invoke("plugin:dialog|message", { message: String(message), buttons: "OkCancel" })
      .then((answer) => answer === "Ok", () => false);
})();)js";

// A dialog's texts count against its page while the dialog shows them: the claim rides with
// the answer, which the dialog holds until the user closes it.
Expected<std::shared_ptr<BudgetClaim>> hold_texts(Call& call, std::size_t bytes) {
    auto claim = std::make_shared<BudgetClaim>(std::move(call.claim));
    if (auto held = claim->resize(bytes); !held) return std::unexpected(std::move(held.error()));
    return claim;
}

json chosen_paths(const std::optional<std::vector<std::filesystem::path>>& chosen, bool multiple) {
    if (!chosen) return nullptr;
    json paths = json::array();
    for (const auto& path : *chosen) paths.push_back(path.string());
    if (multiple) return paths;
    return paths.empty() ? json(nullptr) : paths.front();
}

class DialogService final : public Service {
  public:
    explicit DialogService(Host& host) : dialogs_(host.dialogs()) {
        host.on_page_end([this](PageId page) { dialogs_.page_ended(page); });
    }

    [[nodiscard]] std::string_view startup_script() const override {
        return replace_alert_and_confirm;
    }

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command<MessageArgs>(
                "message", Runs::on_main,
                [this](Call& call, const MessageArgs& args, Respond respond) {
                    auto dialog = message_from(args);
                    if (!dialog) return respond(std::unexpected(dialog.error()));
                    auto claim = hold_texts(call, text_bytes(*dialog));
                    if (!claim) return respond(std::unexpected(claim.error()));
                    shown(respond, dialogs_.message(call.caller, std::move(*dialog),
                                                    [respond, claim = *claim](std::string button) {
                                                        respond(Value{json(button)});
                                                    }));
                }),
            command<OpenArgs>(
                "open", Runs::on_main,
                [this](Call& call, const OpenArgs& args, Respond respond) {
                    auto dialog = file_dialog_from(args);
                    auto claim = hold_texts(call, text_bytes(dialog));
                    if (!claim) return respond(std::unexpected(claim.error()));
                    shown(respond, dialogs_.open(call.caller, std::move(dialog),
                                                 [respond, claim = *claim,
                                                  multiple = args.multiple](auto chosen) {
                                                     respond(Value{chosen_paths(chosen, multiple)});
                                                 }));
                }),
            command<SaveArgs>(
                "save", Runs::on_main,
                [this](Call& call, const SaveArgs& args, Respond respond) {
                    auto dialog = file_dialog_from(args);
                    auto claim = hold_texts(call, text_bytes(dialog));
                    if (!claim) return respond(std::unexpected(claim.error()));
                    shown(respond, dialogs_.save(call.caller, std::move(dialog),
                                                 [respond, claim = *claim](auto chosen) {
                                                     respond(Value{chosen ? json(chosen->string())
                                                                          : json(nullptr)});
                                                 }));
                }),
        };
    }

  private:
    // A dialog refused at once (one is open in that window already) answers now; one shown
    // answers when the user closes it.
    static void shown(const Respond& respond, Expected<void> result) {
        if (!result) respond(std::unexpected(std::move(result.error())));
    }

    PageDialogs dialogs_;  // over the host's
};

}  // namespace

ServiceFactory make() {
    return factory<DialogService>("dialog");
}

}  // namespace windhover::dialog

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

class DialogService final : public Service {
  public:
    [[nodiscard]] std::string_view name() const override { return "dialog"; }

    [[nodiscard]] std::expected<void, std::string> initialise(Host& host,
                                                              const std::optional<json>&) override {
        dialogs_.emplace(host.dialogs());
        host.on_page_end([this](PageId page) { dialogs_->page_ended(page); });
        return {};
    }

    [[nodiscard]] std::string_view startup_script() const override {
        return replace_alert_and_confirm;
    }

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            {"message", Runs::on_main,
             [this](Call&& call, Respond respond) {
                 auto dialog = message_from(call.args);
                 if (!dialog) return respond(std::unexpected(dialog.error()));
                 // Its texts count against the page while the dialog shows them.
                 auto claim = std::make_shared<BudgetClaim>(std::move(call.claim));
                 if (auto held =
                         claim->resize(dialog->title.size() + dialog->message.size() +
                                       dialog->ok_label.size() + dialog->cancel_label.size());
                     !held)
                     return respond(std::unexpected(held.error()));
                 refused_or_shown(respond, dialogs_->message(call.caller, std::move(*dialog),
                                                             [respond, claim](std::string button) {
                                                                 respond(Value{json(button)});
                                                             }));
             }},
            {"open", Runs::on_main,
             [this](Call&& call, Respond respond) {
                 auto dialog = file_dialog_from(call.args);
                 if (!dialog) return respond(std::unexpected(dialog.error()));
                 const bool multiple = dialog->multiple;
                 refused_or_shown(
                     respond,
                     dialogs_->open(
                         call.caller, std::move(*dialog), [respond, multiple](auto chosen) {
                             if (!chosen) return respond(Value{json(nullptr)});
                             json paths = json::array();
                             for (const auto& path : *chosen) paths.push_back(path.string());
                             respond(Value{multiple
                                               ? paths
                                               : (paths.empty() ? json(nullptr) : paths.front())});
                         }));
             }},
            {"save", Runs::on_main,
             [this](Call&& call, Respond respond) {
                 auto dialog = file_dialog_from(call.args);
                 if (!dialog) return respond(std::unexpected(dialog.error()));
                 refused_or_shown(
                     respond,
                     dialogs_->save(call.caller, std::move(*dialog), [respond](auto chosen) {
                         respond(Value{chosen ? json(chosen->string()) : json(nullptr)});
                     }));
             }},
        };
    }

  private:
    static void refused_or_shown(const Respond& respond, std::expected<void, std::string> shown) {
        if (!shown) respond(std::unexpected(std::move(shown.error())));
    }

    std::optional<PageDialogs> dialogs_;  // over the host's, from `initialise`
};

}  // namespace

std::unique_ptr<Service> make() {
    return std::make_unique<DialogService>();
}

}  // namespace windhover::dialog

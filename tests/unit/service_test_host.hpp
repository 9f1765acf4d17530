#pragma once
// A Host for service tests: the app's own directories in a fresh temporary folder (removed
// afterwards), a real budget with "no page" open (the page service tests call from) and a real
// resource table, and requests to exit or to start a new instance recorded instead of acted on.

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <windhover/host.hpp>
#include <windhover/service.hpp>

#include "core/event_bus.hpp"

namespace windhover::testing {

class TemporaryFolder {
  public:
    // A name no other run holds: making the folder fails when it exists already.
    TemporaryFolder() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() /
                    ("wh-test-" + std::to_string(random()) + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) return;
        }
        throw std::runtime_error("no fresh temporary folder");
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Declines every dialog: the services under test never open one.
class DecliningDialogs final : public Dialogs {
  public:
    void message(DialogOwner, MessageDialog, std::function<void(std::string)> done) override {
        done("Cancel");
    }
    void open(
        DialogOwner, FileDialog,
        std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) override {
        done(std::nullopt);
    }
    void save(DialogOwner, FileDialog,
              std::function<void(std::optional<std::filesystem::path>)> done) override {
        done(std::nullopt);
    }
    void close(DialogId) override {}
};

class TestHost final : public Host {
  public:
    explicit TestHost(Context context = {}) : context_(std::move(context)) {
        const auto& root = folder_.path();
        directories_ = {
            {BaseDirectory::app_config, root / "config/app"},
            {BaseDirectory::app_data, root / "data/app"},
            {BaseDirectory::app_local_data, root / "local/app"},
            {BaseDirectory::app_cache, root / "cache/app"},
            {BaseDirectory::app_log, root / "log/app"},
            {BaseDirectory::home, root},
            {BaseDirectory::document, root / "documents"},
        };
        start_page(no_page);
    }

    // Makes the five app directories, as a first run that created them would have.
    void create_app_directories() const {
        for (const auto which :
             {BaseDirectory::app_config, BaseDirectory::app_data, BaseDirectory::app_local_data,
              BaseDirectory::app_cache, BaseDirectory::app_log})
            std::filesystem::create_directories(directories_.at(which));
    }

    [[nodiscard]] const std::filesystem::path& root() const { return folder_.path(); }
    [[nodiscard]] const std::filesystem::path& path_of(BaseDirectory which) const {
        return directories_.at(which);
    }

    [[nodiscard]] const Context& context() const override { return context_; }
    [[nodiscard]] Expected<std::filesystem::path> directory(BaseDirectory which) const override {
        const auto it = directories_.find(which);
        if (it == directories_.end()) return fail(ErrorKind::not_found, "not known here");
        return it->second;
    }
    [[nodiscard]] ResourceTable& resources() override { return resources_; }
    [[nodiscard]] PageBudget& budget() override { return budget_; }
    [[nodiscard]] Dialogs& dialogs() override { return dialogs_; }
    [[nodiscard]] EventBus& events() override { return events_; }
    void post(std::function<void()> task) override { posted_.push_back(std::move(task)); }
    void exit(int code) override { exits_.push_back(code); }
    [[nodiscard]] Expected<void> start_instance() override {
        ++instance_starts_;
        if (instance_failures_ == 0) return {};
        --instance_failures_;
        return platform_error("no room for another");
    }
    // The next `count` instances fail to start.
    void fail_instances(int count) { instance_failures_ = count; }
    bool call_back(PageId page, std::uint64_t callback, nlohmann::json payload) override {
        callbacks_.push_back({page, callback, std::move(payload)});
        return true;
    }
    void on_page_end(std::function<void(PageId)> listener) override {
        page_end_listeners_.push_back(std::move(listener));
    }
    // What a real shell does when a page comes and goes.
    void start_page(PageId page) { budget_.open(page); }
    void end_page(PageId page) {
        budget_.close(page);
        resources_.drop_page(page);
        for (const auto& listener : page_end_listeners_) listener(page);
    }

    struct CallBack {
        PageId page;
        std::uint64_t callback;
        nlohmann::json payload;
    };
    [[nodiscard]] const std::vector<CallBack>& callbacks() const { return callbacks_; }

    [[nodiscard]] const std::vector<int>& exits() const { return exits_; }
    [[nodiscard]] int instance_starts() const { return instance_starts_; }

  private:
    TemporaryFolder folder_;
    Context context_;
    std::map<BaseDirectory, std::filesystem::path> directories_;
    PageBudget budget_;
    ResourceTable resources_;
    DecliningDialogs dialogs_;
    // Events reach pages the way the shell's do: as call-backs.
    EventBus events_{budget_,
                     [this](PageId page, std::uint64_t callback, windhover::CallBack sent) {
                         return call_back(page, callback, nlohmann::json::parse(sent.text()));
                     }};
    std::vector<std::function<void()>> posted_;
    std::vector<int> exits_;
    int instance_starts_ = 0;
    int instance_failures_ = 0;
    std::vector<CallBack> callbacks_;
    std::vector<std::function<void(PageId)>> page_end_listeners_;
};

// The service `factory` makes with `host`, as the shell makes it at launch; the test fails when
// it refuses.
inline std::unique_ptr<Service> make(const ServiceFactory& factory, Host& host,
                                     const nlohmann::json* settings = nullptr) {
    auto made = factory.make(host, settings);
    if (!made) throw std::runtime_error("service " + factory.name + ": " + made.error().message);
    return std::move(*made);
}

// Runs one command of `service` as the bridge would and hands back its answer.
inline Result call(Service& service, std::string_view command, nlohmann::json args,
                   std::vector<const Grant*> grants = {}, PageId page = 0) {
    for (auto& entry : service.commands()) {
        if (entry.name != command) continue;
        std::optional<Result> answer;
        Call call{"",
                  std::string(command),
                  std::move(args),
                  {},
                  Caller{"main", "main", Origin::local, "app://localhost/", page},
                  std::move(grants)};
        entry.run(call, [&](Result result) { answer = std::move(result); });
        if (!answer) return internal_error("no answer");
        return std::move(*answer);
    }
    return not_found("command " + std::string(command));
}

// The kind of a failed answer, for assertions that do not depend on wording.
inline std::optional<ErrorKind> kind_of(const Result& result) {
    if (result) return std::nullopt;
    return result.error().kind;
}

}  // namespace windhover::testing

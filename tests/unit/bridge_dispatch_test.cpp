// Dispatch of page calls without any transport: a small capability table, a "demo" service with
// handlers that answer, throw, answer twice, never answer, run on a worker or return bytes, and an
// event loop of the test's own that runs what the dispatcher posts to it.

#include "core/bridge.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "windhover/capability_data.hpp"

namespace {

using namespace windhover;
using bridge::Answer;
using bridge::Dispatcher;
using bridge::Incoming;

constexpr std::array<std::string_view, 1> main_label{"main"};
constexpr std::array<GrantSource, 1> to_main{{{.windows = main_label}}};
constexpr std::array<CommandGrants, 11> allowed{{
    {"plugin:demo|bytes", to_main},
    {"plugin:demo|echo", to_main},
    {"plugin:demo|hold", to_main},
    {"plugin:demo|missing", to_main},
    {"plugin:demo|silent", to_main},
    {"plugin:demo|thread", to_main},
    {"plugin:demo|throws", to_main},
    {"plugin:demo|twice", to_main},
    {"plugin:demo|worker_thread", to_main},
    {"plugin:tray|set_tooltip", to_main},
    {"plugin:demo|zz_unused", to_main},
}};

// Runs posted tasks on the test's thread, as the event loop would; workers are real threads.
class Loop {
  public:
    void post(std::function<void()> task) {
        std::scoped_lock lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_one();
    }
    // Runs posted tasks until `done` holds or a second passes without one.
    bool run_until(const std::function<bool()>& done) {
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!ready_.wait_for(lock, std::chrono::seconds(1), [&] { return !tasks_.empty(); }))
                return false;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
        }
        return true;
    }
    // Runs what has been posted so far.
    void drain() {
        for (;;) {
            std::unique_lock lock(mutex_);
            if (tasks_.empty()) return;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
};

std::string thread_name(std::thread::id main) {
    return std::this_thread::get_id() == main ? "main" : "worker";
}

class Dispatch : public testing::Test {
  protected:
    Dispatch() {
        auto built = Authority::build({.allowed = allowed});
        EXPECT_TRUE(built) << built.error();
        authority_ = std::move(*built);
        const auto main = std::this_thread::get_id();
        commands_ = {
            {"echo",
             {"echo", Runs::on_main, answer([](Call&& call) -> Result { return call.args; })}},
            {"thread", {"thread", Runs::on_main, answer([main](Call&&) -> Result {
                            return thread_name(main);
                        })}},
            {"worker_thread", {"worker_thread", Runs::on_worker, answer([main](Call&&) -> Result {
                                   return thread_name(main);
                               })}},
            {"throws",
             {"throws", Runs::on_main, [](Call&&, Respond) { throw std::runtime_error("boom"); }}},
            {"twice",
             {"twice", Runs::on_worker,
              [](Call&&, Respond respond) {
                  respond(Value{nlohmann::json("first")});
                  respond(Value{nlohmann::json("second")});
              }}},
            {"silent", {"silent", Runs::on_main, [](Call&&, Respond) {}}},
            {"bytes", {"bytes", Runs::on_worker, answer([](Call&& call) -> Result {
                           Bytes bytes = call.body;
                           bytes.push_back(0xff);
                           return bytes;
                       })}},
            {"hold",
             {"hold", Runs::on_main,
              [this](Call&&, Respond respond) { held_.push_back(respond); }}},
        };
        dispatcher_.emplace(
            authority_,
            [this](std::string_view service, std::string_view command) {
                if (service != "demo") return bridge::Found{};
                const auto it = commands_.find(std::string(command));
                return bridge::Found{.service = true,
                                     .command = it == commands_.end() ? nullptr : &it->second};
            },
            [this](std::function<void()> task) { loop_.post(std::move(task)); },
            [this](std::function<void()> task) { workers_.emplace_back(std::move(task)); },
            limits_);
        dispatcher_->page_started(1, key_);
    }
    ~Dispatch() override {
        for (auto& worker : workers_) worker.join();
    }

    Incoming call(std::string command, std::string args = "{}", std::string key = "",
                  PageId page = 1) {
        return Incoming{.caller = {.window = "main",
                                   .webview = "main",
                                   .origin = Origin::local,
                                   .url = "",
                                   .page = page},
                        .key = key.empty() ? key_ : key,
                        .command = std::move(command),
                        .args = std::move(args),
                        .body = {}};
    }

    // Dispatches and runs the loop until the answer comes; nothing when none comes.
    std::optional<Answer> ask(Incoming incoming) {
        std::optional<Answer> answer;
        int replies = 0;
        dispatcher_->dispatch(std::move(incoming), [&](Answer a) {
            ++replies;
            answer = std::move(a);
        });
        loop_.run_until([&] { return answer.has_value(); });
        for (auto& worker : workers_) worker.join();
        workers_.clear();
        loop_.drain();  // a second answer would have arrived by now
        EXPECT_LE(replies, 1);
        return answer;
    }

    Authority authority_;
    std::map<std::string, Command, std::less<>> commands_;
    bridge::Limits limits_{.calls_in_flight = 3, .bytes_in_flight = 64};
    Loop loop_;
    std::vector<std::thread> workers_;
    std::optional<Dispatcher> dispatcher_;
    std::string key_ = std::string(64, 'a');
    std::vector<Respond> held_;  // last: letting go of them still answers through the dispatcher
};

std::string refused(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

TEST_F(Dispatch, AnswersEachCallOnceWithTheRightKindAndText) {
    struct Case {
        std::string_view what;
        Incoming incoming;
        Answer::Kind kind;
        std::string text;
    };
    const auto error = Answer::Kind::error, value = Answer::Kind::value;
    const Case cases[] = {
        {"good call", call("plugin:demo|echo", R"({"x":[1,"two"]})"), value, R"({"x":[1,"two"]})"},
        {"no arguments", call("plugin:demo|echo", ""), value, "{}"},
        {"wrong key", call("plugin:demo|echo", "{}", std::string(64, 'b')), error,
         refused("plugin:demo|echo")},
        {"key one digit short", call("plugin:demo|echo", "{}", std::string(63, 'a')), error,
         refused("plugin:demo|echo")},
        {"no key",
         [&] {
             auto c = call("plugin:demo|echo");
             c.key.clear();
             return c;
         }(),
         error, refused("plugin:demo|echo")},
        {"a page never started", call("plugin:demo|echo", "{}", "", 9), error,
         refused("plugin:demo|echo")},
        {"not granted", call("plugin:demo|secret"), error, refused("plugin:demo|secret")},
        {"unknown service", call("plugin:tray|set_tooltip"), error, "plugin tray not found"},
        {"unknown command", call("plugin:demo|missing"), error, "Command missing not found"},
        {"arguments not JSON", call("plugin:demo|echo", "{"), error,
         "bridge message is not valid JSON"},
        {"arguments not an object", call("plugin:demo|echo", "[1]"), error,
         "bridge message field \"args\" is not an object"},
        {"handler throws", call("plugin:demo|throws"), error, "internal error: boom"},
        {"handler answers twice", call("plugin:demo|twice"), value, "\"first\""},
        {"handler never answers", call("plugin:demo|silent"), error,
         "the command ended without an answer"},
        {"main-thread command", call("plugin:demo|thread"), value, "\"main\""},
        {"worker command", call("plugin:demo|worker_thread"), value, "\"worker\""},
    };
    for (const auto& [what, incoming, kind, text] : cases) {
        const auto answer = ask(incoming);
        ASSERT_TRUE(answer) << what;
        EXPECT_EQ(answer->kind, kind) << what;
        EXPECT_EQ(answer->text, text) << what;
    }
}

TEST_F(Dispatch, CarriesBytesBothWays) {
    auto incoming = call("plugin:demo|bytes");
    incoming.body = {0, 1, 2};
    const auto answer = ask(std::move(incoming));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, Answer::Kind::bytes);
    const auto bytes = answer->bytes.data();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{0, 1, 2, 0xff}));

    auto too_many = call("plugin:demo|bytes");
    too_many.body = Bytes(limits_.bytes_in_flight, 7);  // one more byte comes back
    const auto refused_bytes = ask(std::move(too_many));
    ASSERT_TRUE(refused_bytes);
    EXPECT_EQ(refused_bytes->text, "the page holds too many bytes");
}

TEST_F(Dispatch, RefusesAnEndedPagesKeyAndDropsItsAnswers) {
    const std::string next_key(64, 'c');
    dispatcher_->page_ended(1);
    dispatcher_->page_started(2, next_key);
    EXPECT_EQ(ask(call("plugin:demo|echo", "{}", key_, 2))->text, refused("plugin:demo|echo"));
    EXPECT_EQ(ask(call("plugin:demo|echo", "{}", key_, 1))->text, refused("plugin:demo|echo"));
    EXPECT_EQ(ask(call("plugin:demo|echo", "{}", next_key, 2))->text, "{}");

    // An answer that comes after its page went is dropped, not delivered to the next page.
    bool replied = false;
    dispatcher_->dispatch(call("plugin:demo|hold", "{}", next_key, 2),
                          [&](Answer) { replied = true; });
    ASSERT_EQ(held_.size(), 1u);
    dispatcher_->page_ended(2);
    EXPECT_FALSE(dispatcher_->page_alive(2));
    held_.front()(Value{nlohmann::json(1)});
    loop_.drain();
    EXPECT_FALSE(replied);
}

TEST_F(Dispatch, CapsTheCallsAPageHasInFlight) {
    std::vector<Answer> answers;
    for (std::size_t i = 0; i <= limits_.calls_in_flight; ++i)
        dispatcher_->dispatch(call("plugin:demo|hold"),
                              [&](Answer a) { answers.push_back(std::move(a)); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.front().text, "too many calls in flight");
    ASSERT_EQ(held_.size(), limits_.calls_in_flight);

    // An answer counts until the page's side has taken it (the transport lets it go then), so
    // answers left unread hold the page to its limit too.
    held_.front()(Value{nlohmann::json(1)});
    loop_.run_until([&] { return answers.size() == 2; });
    EXPECT_EQ(ask(call("plugin:demo|echo"))->text, "too many calls in flight");
    answers.pop_back();
    EXPECT_EQ(ask(call("plugin:demo|echo"))->text, "{}");
}

TEST_F(Dispatch, BytesCountUntilThePageHasTakenThem) {
    auto bytes_call = [&](std::size_t size) {
        auto incoming = call("plugin:demo|bytes");
        incoming.body = Bytes(size - 1, 7);  // one more byte comes back
        return incoming;
    };
    auto first = ask(bytes_call(40));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->kind, Answer::Kind::bytes);
    EXPECT_EQ(ask(bytes_call(40))->text, "the page holds too many bytes");
    // JSON answers count by their text's size as well.
    EXPECT_EQ(ask(call("plugin:demo|echo", R"({"x":")" + std::string(30, 'y') + R"("})"))->text,
              "the page holds too many bytes");

    first.reset();
    EXPECT_EQ(ask(bytes_call(40))->kind, Answer::Kind::bytes);

    // A claim outliving its page, or the dispatcher, counts for nothing.
    auto after_page = ask(bytes_call(10));
    auto after_dispatcher = ask(bytes_call(10));
    ASSERT_TRUE(after_page && after_dispatcher);
    dispatcher_->page_ended(1);
    after_page.reset();
    dispatcher_.reset();
    after_dispatcher.reset();
}

}  // namespace

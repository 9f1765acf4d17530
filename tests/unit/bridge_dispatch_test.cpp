// Dispatch of page calls without any transport: a small capability table, a "demo" service with
// handlers that answer, throw, answer twice, never answer, run on a worker or return bytes, and an
// event loop of the test's own that runs what the dispatcher posts to it.

#include "core/bridge.hpp"

#include "core/bridge_protocol.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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

// A command that answers at once; these commands test the bridge, so they read no arguments.
template <class F>
std::function<void(Call&, Respond)> answering(F f) {
    return [f = std::move(f)](Call& call, Respond respond) { respond(f(call)); };
}

constexpr std::array<std::string_view, 1> main_label{"main"};
constexpr std::array<GrantSource, 1> to_main{{{.windows = main_label}}};
constexpr std::array<CommandGrants, 12> allowed{{
    {"plugin:demo|bytes", to_main},
    {"plugin:demo|echo", to_main},
    {"plugin:demo|hold", to_main},
    {"plugin:demo|keep", to_main},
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
             {"echo", Runs::on_main, answering([](Call& call) -> Result { return call.args; })}},
            {"thread", {"thread", Runs::on_main, answering([main](Call&) -> Result {
                            return thread_name(main);
                        })}},
            {"worker_thread", {"worker_thread", Runs::on_worker, answering([main](Call&) -> Result {
                                   return thread_name(main);
                               })}},
            {"throws",
             {"throws", Runs::on_main, [](Call&, Respond) { throw std::runtime_error("boom"); }}},
            {"twice",
             {"twice", Runs::on_worker,
              [](Call&, Respond respond) {
                  respond(Value{nlohmann::json("first")});
                  respond(Value{nlohmann::json("second")});
              }}},
            {"silent", {"silent", Runs::on_main, [](Call&, Respond) {}}},
            {"bytes", {"bytes", Runs::on_worker, answering([](Call& call) -> Result {
                           Bytes bytes = call.body;
                           bytes.push_back(0xff);
                           return bytes;
                       })}},
            {"hold",
             {"hold", Runs::on_main, [this](Call&, Respond respond) { held_.push_back(respond); }}},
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
            [this](PageId, std::function<void(std::stop_token)> task) {
                workers_.emplace_back(std::move(task), std::stop_token{});
            },
            budget_);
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
    PageBudget budget_{{.bytes = 4096, .calls = 3}};
    Loop loop_;
    std::vector<std::thread> workers_;
    std::optional<Dispatcher> dispatcher_;
    std::string key_ = std::string(64, 'a');
    std::vector<Respond> held_;  // last: letting go of them still answers through the dispatcher
};

std::string refused(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

const std::string too_many_bytes = "the page holds too many bytes (limit 4 KiB)";
const std::string too_many_calls = "too many calls in flight (limit 3)";

TEST_F(Dispatch, AnswersEachCallOnceWithTheRightKindAndText) {
    struct Case {
        std::string_view what;
        Incoming incoming;
        Answer::Kind kind;
        std::string text;
    };
    const auto error = Answer::Kind::error, value = Answer::Kind::value;
    Case cases[] = {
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
         "internal error: the command ended without an answer"},
        {"main-thread command", call("plugin:demo|thread"), value, "\"main\""},
        {"worker command", call("plugin:demo|worker_thread"), value, "\"worker\""},
    };
    for (auto& [what, incoming, kind, text] : cases) {
        const auto answer = ask(std::move(incoming));
        ASSERT_TRUE(answer) << what;
        EXPECT_EQ(answer->kind, kind) << what;
        EXPECT_EQ(answer->text, text) << what;
    }
}

TEST_F(Dispatch, CarriesBytesBothWays) {
    auto incoming = call("plugin:demo|bytes");
    incoming.body = Bytes{0, 1, 2};
    const auto answer = ask(std::move(incoming));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, Answer::Kind::bytes);
    const auto bytes = answer->bytes.data();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{0, 1, 2, 0xff}));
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
    for (std::size_t i = 0; i <= budget_.limits().calls; ++i)
        dispatcher_->dispatch(call("plugin:demo|hold"),
                              [&](Answer a) { answers.push_back(std::move(a)); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.front().text, too_many_calls);
    ASSERT_EQ(held_.size(), budget_.limits().calls);

    // An answer counts until the page's side has taken it (the transport lets it go then), so
    // answers left unread hold the page to its limit too.
    held_.front()(Value{nlohmann::json(1)});
    loop_.run_until([&] { return answers.size() == 2; });
    EXPECT_EQ(ask(call("plugin:demo|echo"))->text, too_many_calls);
    answers.pop_back();
    EXPECT_EQ(ask(call("plugin:demo|echo"))->text, "{}");
}

TEST_F(Dispatch, AnswersCountUntilThePageHasTakenThem) {
    // Each answer holds some 1,100 bytes of the page's 4,096 while the test keeps it; a call
    // that echoes one holds about twice that while it runs (its arguments, decoded, and the
    // answer), so two answers fit and a third does not.
    const auto echo = [&] {
        return call("plugin:demo|echo", R"({"x":")" + std::string(1090, 'y') + R"("})");
    };
    auto first = ask(echo());
    auto second = ask(echo());
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->kind, Answer::Kind::value) << first->text;
    ASSERT_EQ(second->kind, Answer::Kind::value) << second->text;
    EXPECT_EQ(budget_.bytes_held(1), first->text.size() + second->text.size());
    EXPECT_EQ(ask(echo())->text, too_many_bytes);

    first.reset();
    EXPECT_EQ(ask(echo())->kind, Answer::Kind::value);

    // A claim outliving its page, or the dispatcher, counts for nothing.
    auto after_page = ask(call("plugin:demo|echo"));
    auto after_dispatcher = ask(call("plugin:demo|echo"));
    ASSERT_TRUE(after_page && after_dispatcher);
    dispatcher_->page_ended(1);
    after_page.reset();
    dispatcher_.reset();
    after_dispatcher.reset();
}

// Arguments and a body whose reading the test sees, as a transport hands them over unread.
struct Watched {
    bool args_read = false;
    bool body_read = false;

    Incoming call(Incoming incoming, std::string args, Bytes body) {
        incoming.args = bridge::Unread(args.size(), [this, args](std::span<std::uint8_t> into) {
            args_read = true;
            std::ranges::copy(args, into.begin());
            return Expected<void>();
        });
        incoming.body = bridge::Unread(body.size(), [this, body](std::span<std::uint8_t> into) {
            body_read = true;
            std::ranges::copy(body, into.begin());
            return Expected<void>();
        });
        return incoming;
    }
};

TEST_F(Dispatch, ACallItRefusesCostsNoMoreThanItsName) {
    // Far more than the page's 4 KiB: refused for what it is, it is never read or counted.
    const std::string dense = "{\"x\":[" + std::string(1 << 20, '0') + "]}";
    const Bytes body(1 << 20, 7);
    struct Case {
        std::string_view what;
        Incoming incoming;
        std::string text;
    };
    Case cases[] = {
        {"wrong key", call("plugin:demo|echo", "", std::string(64, 'b')),
         refused("plugin:demo|echo")},
        {"not granted", call("plugin:demo|secret"), refused("plugin:demo|secret")},
        {"unknown service", call("plugin:tray|set_tooltip"), "plugin tray not found"},
        {"unknown command", call("plugin:demo|missing"), "Command missing not found"},
        {"let through, too large", call("plugin:demo|echo"), too_many_bytes},
    };
    for (auto& [what, incoming, text] : cases) {
        Watched watched;
        const auto answer = ask(watched.call(std::move(incoming), dense, body));
        ASSERT_TRUE(answer) << what;
        EXPECT_EQ(answer->text, text) << what;
        EXPECT_FALSE(watched.args_read || watched.body_read) << what;
        EXPECT_EQ(budget_.bytes_held(1), 0u) << what;
    }

    Watched granted;
    auto echoed = ask(granted.call(call("plugin:demo|bytes"), "{}", Bytes{1}));
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->kind, Answer::Kind::bytes);
    EXPECT_TRUE(granted.args_read && granted.body_read);
}

TEST_F(Dispatch, WhatACallBroughtCountsWhileItsCommandRuns) {
    auto incoming = call("plugin:demo|hold", R"({"x":"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"})");
    incoming.body = Bytes(1000, 7);
    std::optional<Answer> answer;
    dispatcher_->dispatch(std::move(incoming), [&](Answer a) { answer = std::move(a); });
    ASSERT_EQ(held_.size(), 1u);
    // The handler has let go of the call, and with it of what the call brought.
    EXPECT_EQ(budget_.bytes_held(1), 0u);
    EXPECT_EQ(budget_.calls_held(1), 1u);
    held_.front()(Value{nlohmann::json(nullptr)});
    loop_.drain();
    ASSERT_TRUE(answer);
    EXPECT_EQ(budget_.bytes_held(1), 4u) << "the answer's text, null";
    answer.reset();
    EXPECT_EQ(budget_.calls_held(1), 0u);
    EXPECT_EQ(budget_.bytes_held(1), 0u);

    // A command that keeps what the call brought keeps its claim: its body and arguments count
    // (the decoded arguments besides their text) until it lets go of them.
    std::optional<Call> kept;
    commands_["keep"] = {"keep", Runs::on_main, [&](Call& call, Respond respond) {
                             kept = std::move(call);
                             respond(Value{nlohmann::json(nullptr)});
                         }};
    auto keeping = call("plugin:demo|keep", R"({"x":"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"})");
    keeping.body = Bytes(1000, 7);
    ASSERT_EQ(ask(std::move(keeping))->text, "null");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->claim.bytes(),
              1000 + bridge::decoded_size(R"({"x":"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"})", SIZE_MAX));
    EXPECT_EQ(budget_.bytes_held(1), kept->claim.bytes());
    kept.reset();
    EXPECT_EQ(budget_.bytes_held(1), 0u);
}

TEST_F(Dispatch, DenseArgumentsAreRefusedBeforeTheyAreDecoded) {
    PageBudget roomy({.bytes = std::size_t{1} << 30, .calls = 3});
    dispatcher_.emplace(
        authority_,
        [this](std::string_view, std::string_view command) {
            const auto it = commands_.find(std::string(command));
            return bridge::Found{.service = true,
                                 .command = it == commands_.end() ? nullptr : &it->second};
        },
        [this](std::function<void()> task) { loop_.post(std::move(task)); },
        [this](PageId, std::function<void(std::stop_token)> task) {
            workers_.emplace_back(std::move(task), std::stop_token{});
        },
        roomy);
    dispatcher_->page_started(1, key_);

    // Some 3 MiB of text that would take about 100 MiB decoded.
    std::string dense = R"({"x":[)";
    for (int i = 0; i < (1 << 20); ++i) dense += "{},";
    dense += "{}]}";
    const auto answer = ask(call("plugin:demo|echo", dense));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, "the arguments take too much memory decoded (limit 64 MiB)");
    EXPECT_EQ(roomy.bytes_held(1), 0u);

    // The same text, not dense, decodes.
    std::string plain = R"({"x":")" + std::string(dense.size(), 'y') + R"("})";
    EXPECT_EQ(ask(call("plugin:demo|echo", plain))->kind, Answer::Kind::value);
    dispatcher_.reset();
}

}  // namespace

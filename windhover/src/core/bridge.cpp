#include "core/bridge.hpp"

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/bridge_protocol.hpp"
#include "core/random_token.hpp"

namespace windhover::bridge {

struct Ledger {
    struct Page {
        std::string key;
        std::size_t calls = 0;  // running, or answered and not yet taken by the page
        std::size_t bytes = 0;  // in answers not yet taken by the page
    };
    std::mutex mutex;
    std::map<PageId, Page> pages;
};

Claim& Claim::operator=(Claim&& other) noexcept {
    if (this != &other) {
        release();
        ledger_ = std::exchange(other.ledger_, {});
        page_ = other.page_;
        bytes_ = other.bytes_;
    }
    return *this;
}

void Claim::release() {
    const auto ledger = std::exchange(ledger_, {}).lock();
    if (!ledger) return;
    std::scoped_lock lock(ledger->mutex);
    const auto page = ledger->pages.find(page_);
    if (page == ledger->pages.end()) return;
    --page->second.calls;
    page->second.bytes -= bytes_;
}

// The answer of one call that a handler has in hand. Counts once, from any thread; a handler
// that lets go of it without answering still has the page hear back, so no promise waits forever.
class Dispatcher::Pending {
  public:
    Pending(Dispatcher& dispatcher, PageId page, Reply reply)
        : dispatcher_(dispatcher), page_(page), reply_(std::move(reply)) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() {
        if (!answered_.load())
            answer(std::unexpected(std::string("the command ended without an answer")));
    }

    void answer(Result result) {
        if (answered_.exchange(true)) return;  // a result counts once
        auto answer = std::make_shared<Answer>();
        std::size_t held = 0;
        if (!result) {
            *answer = {.kind = Answer::Kind::error,
                       .text = std::move(result.error()),
                       .bytes = {},
                       .claim = {}};
        } else if (auto* json = std::get_if<nlohmann::json>(&*result)) {
            auto text = encode_json(*json);
            if (dispatcher_.reserve_bytes(page_, text.size())) {
                held = text.size();
                *answer = {
                    .kind = Answer::Kind::value, .text = std::move(text), .bytes = {}, .claim = {}};
            } else {
                *answer = {.kind = Answer::Kind::error,
                           .text = "the page holds too many bytes",
                           .bytes = {},
                           .claim = {}};
            }
        } else {
            auto bytes = std::holds_alternative<Bytes>(*result)
                             ? ByteBuffer(std::move(std::get<Bytes>(*result)))
                             : std::move(std::get<ByteBuffer>(*result));
            if (dispatcher_.reserve_bytes(page_, bytes.size())) {
                held = bytes.size();
                *answer = {.kind = Answer::Kind::bytes,
                           .text = {},
                           .bytes = std::move(bytes),
                           .claim = {}};
            } else {
                *answer = {.kind = Answer::Kind::error,
                           .text = "the page holds too many bytes",
                           .bytes = {},
                           .claim = {}};
            }
        }
        // A main-thread command that answers while it runs is answered at once: posting to the
        // loop it is already on would only add a turn of the loop to every round trip.
        if (inline_thread_.load() == std::this_thread::get_id())
            return dispatcher_.finish(page_, held, std::move(*answer), reply_);
        dispatcher_.on_main_(
            [&dispatcher = dispatcher_, page = page_, held, answer, reply = reply_] {
                dispatcher.finish(page, held, std::move(*answer), reply);
            });
    }

    // The thread running the handler on the event loop, while it runs there.
    void running_on(std::thread::id thread) { inline_thread_.store(thread); }

  private:
    Dispatcher& dispatcher_;
    PageId page_;
    Reply reply_;
    std::atomic<bool> answered_{false};
    std::atomic<std::thread::id> inline_thread_{};
};

Dispatcher::Dispatcher(const Authority& authority, FindCommand find, Executor on_main,
                       Executor on_worker, Limits limits)
    : authority_(authority),
      find_(std::move(find)),
      on_main_(std::move(on_main)),
      on_worker_(std::move(on_worker)),
      limits_(limits),
      ledger_(std::make_shared<Ledger>()) {}

void Dispatcher::page_started(PageId page, std::string key) {
    std::scoped_lock lock(ledger_->mutex);
    ledger_->pages[page] = Ledger::Page{.key = std::move(key), .calls = 0, .bytes = 0};
}

void Dispatcher::page_ended(PageId page) {
    std::scoped_lock lock(ledger_->mutex);
    ledger_->pages.erase(page);
}

bool Dispatcher::page_alive(PageId page) const {
    std::scoped_lock lock(ledger_->mutex);
    return ledger_->pages.contains(page);
}

void Dispatcher::refuse(const Reply& reply, std::string message) {
    reply(
        Answer{.kind = Answer::Kind::error, .text = std::move(message), .bytes = {}, .claim = {}});
}

void Dispatcher::dispatch(Incoming call, Reply reply) {
    {
        // Without the key of the page it comes from, a call is not the shell's own transport
        // in a live page of the app, whatever it claims; nothing else about it is looked at.
        std::scoped_lock lock(ledger_->mutex);
        const auto page = ledger_->pages.find(call.caller.page);
        if (page == ledger_->pages.end() || !tokens_equal(call.key, page->second.key))
            return refuse(reply, "Command " + call.command + " not allowed by ACL");
        if (page->second.calls >= limits_.calls_in_flight)
            return refuse(reply, "too many calls in flight");
        ++page->second.calls;
    }
    const auto page = call.caller.page;
    const auto fail = [&](std::string message) {
        finish(
            page, 0,
            Answer{
                .kind = Answer::Kind::error, .text = std::move(message), .bytes = {}, .claim = {}},
            reply);
    };

    auto args = decode_args(call.args);
    if (!args) return fail(std::move(args.error()));
    auto grants = authority_.authorize_call(call.command, call.caller);
    if (!grants) return fail(std::move(grants.error()));
    const auto name = split_command(call.command);
    if (!name) return fail(name.error());
    const auto found = find_(name->service, name->command);
    if (!found.service) return fail("plugin " + std::string(name->service) + " not found");
    if (!found.command) return fail("Command " + std::string(name->command) + " not found");

    auto pending = std::make_shared<Pending>(*this, page, std::move(reply));
    Respond respond = [pending](Result result) { pending->answer(std::move(result)); };
    auto task = [handler = &found.command->handler,
                 call = Call{.service = std::string(name->service),
                             .command = std::string(name->command),
                             .args = std::move(*args),
                             .body = std::move(call.body),
                             .caller = std::move(call.caller),
                             .grants = std::move(*grants)},
                 respond = std::move(respond)]() mutable {
        // Nothing a handler does may take the shell down; the call just fails.
        try {
            (*handler)(std::move(call), respond);
        } catch (const std::exception& error) {
            respond(std::unexpected(std::string("internal error: ") + error.what()));
        } catch (...) {
            respond(std::unexpected(std::string("internal error")));
        }
    };
    auto* answering = pending.get();
    pending.reset();  // the handler's respond is the only holder from here on
    if (found.command->runs == Runs::on_worker) return on_worker_(std::move(task));
    answering->running_on(std::this_thread::get_id());
    task();
    answering->running_on({});  // `task` still holds the handler's respond, so `answering` lives
}

bool Dispatcher::reserve_bytes(PageId page, std::size_t size) {
    std::scoped_lock lock(ledger_->mutex);
    const auto it = ledger_->pages.find(page);
    if (it == ledger_->pages.end() || size > limits_.bytes_in_flight - it->second.bytes)
        return false;
    it->second.bytes += size;
    return true;
}

// The call and its bytes were counted when it came and when it was answered; from here the answer
// carries them, until the page's side has it.
void Dispatcher::finish(PageId page, std::size_t bytes, Answer answer, const Reply& reply) {
    if (!page_alive(page)) return;  // the page has gone; so has whoever was waiting
    answer.claim = Claim(ledger_, page, bytes);
    reply(std::move(answer));
}

}  // namespace windhover::bridge

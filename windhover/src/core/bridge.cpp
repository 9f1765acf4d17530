#include "core/bridge.hpp"
#include "windhover/error.hpp"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/bridge_protocol.hpp"
#include "core/error_text.hpp"
#include "core/json_text_size.hpp"
#include "core/random_token.hpp"

namespace windhover::bridge {

// The answer of one call that a handler has in hand. Counts once, from any thread; a handler
// that lets go of it without answering still has the page hear back, so no promise waits forever.
class Dispatcher::Pending {
  public:
    Pending(Dispatcher& dispatcher, PageId page, BudgetClaim slot, Reply reply)
        : dispatcher_(dispatcher), page_(page), slot_(std::move(slot)), reply_(std::move(reply)) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() {
        if (!answered_.load()) answer(internal_error("the command ended without an answer"));
    }

    void answer(Result result) {
        if (answered_.exchange(true)) return;  // a result counts once
        auto answer = std::make_shared<Answer>(of(std::move(result)));
        answer->claim = std::move(slot_);
        // A main-thread command that answers while it runs is answered at once: posting to the
        // loop it is already on would only add a turn of the loop to every round trip.
        if (inline_thread_.load() == std::this_thread::get_id())
            return dispatcher_.finish(page_, std::move(*answer), reply_);
        dispatcher_.on_main_([&dispatcher = dispatcher_, page = page_, answer, reply = reply_] {
            dispatcher.finish(page, std::move(*answer), reply);
        });
    }

    // The thread running the handler on the event loop, while it runs there.
    void running_on(std::thread::id thread) { inline_thread_.store(thread); }

  private:
    // The answer's text or bytes count against the page with the call, or the page hears why not.
    Answer of(Result result) {
        const auto refused = [](const Error& error) {
            return Answer{
                .kind = Answer::Kind::error, .text = page_text(error), .bytes = {}, .claim = {}};
        };
        if (!result) return refused(result.error());
        if (auto* json = std::get_if<nlohmann::json>(&*result)) {
            // Escaped, a string can take six times its bytes: the string and its text count
            // before the text is written.
            if (const auto* string = json->get_ptr<const std::string*>())
                if (auto held = slot_.resize(string->size() + json_string_size(*string)); !held)
                    return refused(held.error());
            auto text = encode_json(*json);
            if (auto held = slot_.resize(text.size()); !held) return refused(held.error());
            return Answer{
                .kind = Answer::Kind::value, .text = std::move(text), .bytes = {}, .claim = {}};
        }
        auto bytes = std::holds_alternative<Bytes>(*result)
                         ? ByteBuffer(std::move(std::get<Bytes>(*result)))
                         : std::move(std::get<ByteBuffer>(*result));
        if (auto held = slot_.resize(bytes.size()); !held) return refused(held.error());
        return Answer{
            .kind = Answer::Kind::bytes, .text = {}, .bytes = std::move(bytes), .claim = {}};
    }

    Dispatcher& dispatcher_;
    PageId page_;
    BudgetClaim slot_;  // the call in flight, and from the answer on its bytes
    Reply reply_;
    std::atomic<bool> answered_{false};
    std::atomic<std::thread::id> inline_thread_{};
};

Dispatcher::Dispatcher(const Authority& authority, FindCommand find, Executor on_main,
                       WorkerExecutor on_worker, PageBudget& budget)
    : authority_(authority),
      find_(std::move(find)),
      on_main_(std::move(on_main)),
      on_worker_(std::move(on_worker)),
      budget_(budget) {}

void Dispatcher::page_started(PageId page, std::string key) {
    budget_.open(page);
    std::scoped_lock lock(mutex_);
    keys_[page] = std::move(key);
}

void Dispatcher::page_ended(PageId page) {
    {
        std::scoped_lock lock(mutex_);
        keys_.erase(page);
    }
    budget_.close(page);
}

bool Dispatcher::page_alive(PageId page) const {
    std::scoped_lock lock(mutex_);
    return keys_.contains(page);
}

void Dispatcher::refuse(const Reply& reply, const Error& error) {
    reply(Answer{.kind = Answer::Kind::error, .text = page_text(error), .bytes = {}, .claim = {}});
}

void Dispatcher::dispatch(Incoming call, Reply reply) {
    {
        // Without the key of the page it comes from, a call is not the shell's own transport
        // in a live page of the app, whatever it claims; nothing else about it is looked at.
        std::scoped_lock lock(mutex_);
        const auto key = keys_.find(call.caller.page);
        if (key == keys_.end() || !tokens_equal(call.key, key->second))
            return refuse(reply, not_allowed(call.command).error());
    }
    const auto page = call.caller.page;
    auto slot = budget_.reserve_call(page);
    if (!slot) return refuse(reply, slot.error());
    const auto fail = [&](const Error& error) {
        finish(page,
               Answer{.kind = Answer::Kind::error,
                      .text = page_text(error),
                      .bytes = {},
                      .claim = std::move(*slot)},
               reply);
    };

    // The decision and the lookup take the command's name only: a call refused here costs the
    // shell nothing of what it brought, which is dropped unread.
    auto grants = authority_.authorize_call(call.command, call.caller);
    if (!grants) return fail(grants.error());
    const auto name = split_command(call.command);
    if (!name) return fail(name.error());
    const auto found = find_(name->service, name->command);
    if (!found.service)
        return fail({ErrorKind::not_found, "plugin " + std::string(name->service) + " not found"});
    if (!found.command)
        return fail({ErrorKind::not_found, "Command " + std::string(name->command) + " not found"});

    BudgetClaim held;
    auto taken = take_in(call, held);
    if (!taken) return fail(taken.error());

    auto pending = std::make_shared<Pending>(*this, page, std::move(*slot), std::move(reply));
    Respond respond = [pending](Result result) { pending->answer(std::move(result)); };
    // Held apart, as a task must be copyable and a call is not: the handler takes it over.
    auto incoming = std::make_shared<Call>(Call{.service = std::string(name->service),
                                                .command = std::string(name->command),
                                                .args = std::move(taken->first),
                                                .body = std::move(taken->second),
                                                .caller = std::move(call.caller),
                                                .grants = std::move(*grants),
                                                .claim = std::move(held),
                                                .stop = {}});
    auto task = [run = &found.command->run, incoming = std::move(incoming),
                 respond = std::move(respond)](std::stop_token stop) {
        incoming->stop = std::move(stop);
        // Nothing a handler does may take the shell down; the call just fails.
        try {
            (*run)(*incoming, respond);
        } catch (const std::exception& error) {
            respond(internal_error(error.what()));
        } catch (...) {
            respond(internal_error("a command failed"));
        }
    };
    auto* answering = pending.get();
    pending.reset();  // the handler's respond is the only holder from here on
    // A task the page's end drops or stops releases the call's claims as it goes; its answer
    // is dropped, as the page is gone.
    if (found.command->runs == Runs::on_worker) return on_worker_(page, std::move(task));
    answering->running_on(std::this_thread::get_id());
    task(std::stop_token{});    // the loop's work is never stopped: it ends before the page does
    answering->running_on({});  // `task` still holds the handler's respond, so `answering` lives
}

Expected<std::pair<nlohmann::json, Bytes>> Dispatcher::take_in(Incoming& call, BudgetClaim& claim) {
    const auto page = call.caller.page;
    // The texts and the body count before a byte of them is read out of the transport.
    auto reserved = budget_.reserve(page, call.args.size() + call.body.size());
    if (!reserved) return std::unexpected(std::move(reserved.error()));
    claim = std::move(*reserved);

    auto text = std::move(call.args).text();
    if (!text) return std::unexpected(std::move(text.error()));
    // What the arguments will take once decoded counts before they are decoded.
    const auto decoded = decoded_size(*text, max_decoded_args_bytes);
    if (decoded > max_decoded_args_bytes)
        return over_limit("the arguments take too much memory decoded (limit " +
                          byte_count_text(max_decoded_args_bytes) + ")");
    if (auto held = claim.resize(claim.bytes() + decoded); !held)
        return std::unexpected(std::move(held.error()));
    auto args = decode_args(*text);
    if (!args) return std::unexpected(std::move(args.error()));
    claim.give_back(text->size());
    *text = std::string();

    auto body = std::move(call.body).bytes();
    if (!body) return std::unexpected(std::move(body.error()));
    return std::pair{std::move(*args), std::move(*body)};
}

// The call and its bytes were counted when it came and when it was answered; from here the answer
// carries them, until the page's side has it.
void Dispatcher::finish(PageId page, Answer answer, const Reply& reply) {
    if (!page_alive(page)) return;  // the page has gone; so has whoever was waiting
    reply(std::move(answer));
}

}  // namespace windhover::bridge

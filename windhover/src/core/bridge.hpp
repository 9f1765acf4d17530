#pragma once
// The command bridge's dispatch, whichever transport carries the calls: the page's key, the
// access decision, finding the service and the command, running the handler on the event loop
// or a worker, answering each call exactly once, and encoding the answer. The transport (the
// platform runtime) only carries calls in and answers out, and tells which page a call came from.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "windhover/authority.hpp"
#include "windhover/page.hpp"
#include "windhover/service.hpp"

namespace windhover::bridge {

// One call as the transport received it. The caller (window, web view, origin, page) is what
// the native side saw; the key, the command, the arguments and the body are what the page side
// of the transport sent.
struct Incoming {
    Caller caller;
    std::string key;
    std::string command;  // the full name, "plugin:<service>|<command>"
    std::string args;     // the JSON text of an object; empty for none
    Bytes body;
};

struct Ledger;  // each page's key and what it holds; the dispatcher's, shared with the claims

// An answer's hold on its page's allowance: the call it answers and the bytes it carries count
// against the page for as long as the claim lives, which the transport keeps until the page's side
// has taken the answer. A page that lets answers pile up unread is held to its limits that way.
// Let go on any thread; a claim on a page that has gone counts for nothing.
class Claim {
  public:
    Claim() = default;
    Claim(Claim&& other) noexcept = default;
    Claim& operator=(Claim&& other) noexcept;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() { release(); }

  private:
    friend class Dispatcher;
    Claim(std::weak_ptr<Ledger> ledger, PageId page, std::size_t bytes)
        : ledger_(std::move(ledger)), page_(page), bytes_(bytes) {}
    void release();

    std::weak_ptr<Ledger> ledger_;
    PageId page_ = no_page;
    std::size_t bytes_ = 0;
};

// The answer to one call, ready for the transport to carry back.
struct Answer {
    enum class Kind { value, error, bytes };
    Kind kind = Kind::value;
    std::string text;  // value: the value as JSON text; error: the message
    ByteBuffer bytes;  // bytes: the command's raw result
    Claim claim;       // kept by the transport until the page's side has the answer
};

// Delivers an answer to the page; called on the event loop, at most once per call, and only
// while the calling page lives: within dispatch when a main-thread command answers at once,
// later otherwise.
using Reply = std::function<void(Answer)>;

// Where the registry finds a command: no service, a service without that command, or the command.
struct Found {
    bool service = false;
    const Command* command = nullptr;
};
using FindCommand = std::function<Found(std::string_view service, std::string_view command)>;

// Runs a task on the event loop, or on one of the shell's worker threads.
using Executor = std::function<void(std::function<void()>)>;

// What one page may hold at once. A page past either limit gets an error instead of more.
struct Limits {
    std::size_t calls_in_flight = 1024;
    std::size_t bytes_in_flight = std::size_t{1} << 30;
};

class Dispatcher {
  public:
    Dispatcher(const Authority& authority, FindCommand find, Executor on_main, Executor on_worker,
               Limits limits = {});
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // A page of the app's own content has loaded; `key` is the one its side of the transport
    // holds. Calls are refused unless they come with the key of the page they come from.
    void page_started(PageId page, std::string key);
    // The page has gone: its key is refused from now on and answers still due to it are dropped.
    void page_ended(PageId page);
    [[nodiscard]] bool page_alive(PageId page) const;

    // Call on the event loop; `reply` is called on it too.
    void dispatch(Incoming call, Reply reply);

  private:
    class Pending;

    void refuse(const Reply& reply, std::string message);
    // Counts an answer against its page; false when the page is gone or holds too much.
    [[nodiscard]] bool reserve_bytes(PageId page, std::size_t size);
    void finish(PageId page, std::size_t bytes, Answer answer, const Reply& reply);

    const Authority& authority_;
    FindCommand find_;
    Executor on_main_;
    Executor on_worker_;
    Limits limits_;
    std::shared_ptr<Ledger> ledger_;
};

}  // namespace windhover::bridge

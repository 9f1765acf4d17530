#pragma once
// The command bridge's dispatch, whichever transport carries the calls: the page's key, the
// access decision, finding the service and the command, running the handler on the event loop
// or a worker, answering each call exactly once, and encoding the answer. The transport (the
// platform runtime) only carries calls in and answers out, and tells which page a call came from.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "core/unread.hpp"
#include "windhover/authority.hpp"
#include "windhover/page.hpp"
#include "windhover/page_budget.hpp"
#include "windhover/service.hpp"

namespace windhover::bridge {

// One call as the transport received it. The caller (window, web view, origin, page) is what
// the native side saw; the key, the command, the arguments and the body are what the page side
// of the transport sent. The arguments and the body stay unread until the call is let through.
struct Incoming {
    Caller caller;
    std::string key;
    std::string command;  // the full name, "plugin:<service>|<command>"
    Unread args;          // the JSON text of an object; empty for none
    Unread body;
};

// The answer to one call, ready for the transport to carry back.
struct Answer {
    enum class Kind { value, error, bytes };
    Kind kind = Kind::value;
    std::string text;  // value: the value as JSON text; error: the message
    ByteBuffer bytes;  // bytes: the command's raw result
    // The call and the answer's bytes count against the page until the page's side has the
    // answer: the transport keeps the claim until then, so a page that lets answers pile up
    // unread is held to its limits.
    BudgetClaim claim;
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

// Runs a task on the event loop.
using Executor = std::function<void(std::function<void()>)>;
// Runs a task of `page` on one of the shell's worker threads; the token tells the task that the
// page has gone.
using WorkerExecutor = std::function<void(PageId page, std::function<void(std::stop_token)>)>;

class Dispatcher {
  public:
    // What pages hold counts against `budget`, which the dispatcher opens and closes as pages
    // start and end.
    Dispatcher(const Authority& authority, FindCommand find, Executor on_main,
               WorkerExecutor on_worker, PageBudget& budget);
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // A page of the app's own content has loaded; `key` is the one its side of the transport
    // holds. Calls are refused unless they come with the key of the page they come from. Its
    // budget opens.
    void page_started(PageId page, std::string key);
    // The page has gone: its key is refused from now on, answers still due to it are dropped,
    // and its budget closes.
    void page_ended(PageId page);
    [[nodiscard]] bool page_alive(PageId page) const;

    // Call on the event loop; `reply` is called on it too.
    void dispatch(Incoming call, Reply reply);

  private:
    class Pending;

    void refuse(const Reply& reply, const Error& error);
    // Reads and decodes what the call brought, each part counted against the page before it is
    // read or decoded; `claim` holds it all from then on.
    [[nodiscard]] Expected<std::pair<nlohmann::json, Bytes>> take_in(Incoming& call,
                                                                     BudgetClaim& claim);
    void finish(PageId page, Answer answer, const Reply& reply);

    const Authority& authority_;
    FindCommand find_;
    Executor on_main_;
    WorkerExecutor on_worker_;
    PageBudget& budget_;
    mutable std::mutex mutex_;
    std::map<PageId, std::string> keys_;  // each live page's
};

}  // namespace windhover::bridge

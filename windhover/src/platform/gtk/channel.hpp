#pragma once
// A page's private channel between the shell and its web-process extension: one end of a
// connected pair of sequenced-packet sockets on each side, watched on that side's GLib main loop.
// Calls, answers and call-backs travel as frames over it without the engine's own message path
// (which hops threads in both processes); larger texts and all bytes ride along as sealed memory
// files. Frames arrive whole and in the order they were sent, so an answer and a call-back keep
// the shell's order. The channel is made by the extension when a load of the app's own content
// begins and dies with that load: whichever side closes its end, the other hears the hang-up.

#include <glib.h>

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gtk/shared_bytes.hpp"

namespace windhover::gtk {

enum class FrameKind : std::uint32_t {
    call = 1,      // extension -> shell
    value = 2,     // shell -> extension, the answer to a call: JSON
    error = 3,     // the answer to a call: a message
    bytes = 4,     // the answer to a call: the bytes, in a sealed memory file
    callback = 5,  // shell -> extension, unasked: JSON for a call-back the page registered
    taken = 6,     // either way: the oldest frame with files not yet taken has been read
    // Either way, about the frame `id` being read: the receiver keeps what its file carried (a
    // mapping of it) after taking it, until it says `released` for the same id.
    kept = 7,
    released = 8,
};

// Flags of a frame. A text in a file goes on from the inline text (which may be empty) in the
// first of the frame's files.
inline constexpr std::uint32_t text_in_file = 1;
inline constexpr std::uint32_t with_body = 2;  // a call: its raw body is the last file

// One frame: its kind, the call or call-back it belongs to, its inline text and its files.
struct Frame {
    FrameKind kind = FrameKind::call;
    std::uint32_t flags = 0;
    std::uint64_t id = 0;
    std::string text;
    std::vector<Descriptor> files;
    // Kept while the frame waits to be sent and, when it carries files, until the other side has
    // taken it: what the sender counts against whoever the frame is for stays counted meanwhile.
    std::shared_ptr<void> held{};
    // What the sender counts for the bytes in the frame's files, kept with `held` and, should the
    // receiver say it keeps them, until it says it has let them go.
    std::shared_ptr<void> keep{};
};

// The largest frame: a text above it travels as a file. Well below the sockets' buffer, so a
// frame is never split or refused for its size.
inline constexpr std::size_t max_frame_bytes = std::size_t{32} << 10;
inline constexpr std::size_t max_frame_files = 2;
// The longest text a frame carries inline, after what leads every frame.
inline constexpr std::size_t max_inline_bytes = max_frame_bytes - 16;

// A frame with `text` inline, or in a sealed memory file when it would not fit.
[[nodiscard]] std::expected<Frame, std::string> text_frame(FrameKind kind, std::uint64_t id,
                                                           std::string text);
// The text a frame carries: inline, then what its file holds; refused past `limit` bytes before
// a byte of the file is copied.
[[nodiscard]] std::expected<std::string, std::string> frame_text(Frame& frame, std::size_t limit);

// A call's text: the page's key, the command's name and the arguments' JSON, with the lengths
// of the first two ahead of them.
[[nodiscard]] std::string call_text(std::string_view key, std::string_view command,
                                    std::string_view args);
struct CallParts {
    std::string_view key, command, args;
};
[[nodiscard]] std::expected<CallParts, std::string> call_parts(std::string_view text);

class Channel {
  public:
    using Receive = std::function<void(Frame&&)>;
    using HangUp = std::function<void()>;

    // A connected pair: one end stays, the other is handed to the other process.
    [[nodiscard]] static std::expected<std::pair<Descriptor, Descriptor>, std::string> pair();
    // Whether `socket` is an end of such a pair, as a received descriptor must be.
    [[nodiscard]] static bool is_channel(int socket);

    // Watches `socket` on the default main context. `receive` gets each frame; `hang_up` once,
    // when the other side has gone or sent what no frame is. Either may destroy the channel.
    Channel(Descriptor socket, Receive receive, HangUp hang_up);
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel();

    // Sends a frame after those before it, waiting in a queue while the socket is full. False
    // once the other side has gone; the frame is dropped then.
    bool send(Frame frame);

    // How many sent frames with files the other side has not yet said it has taken.
    [[nodiscard]] std::size_t untaken() const { return untaken_.size(); }

  private:
    // What the channel tells its owner. Held apart, so that a handler that destroys the channel
    // stays whole until it returns, and the loop that called it learns the channel has gone.
    struct Listener {
        Receive receive;
        HangUp hang_up;
        bool alive = true;
    };
    enum class Sent { whole, full, broken };

    static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);
    static gboolean on_writable(gint fd, GIOCondition condition, gpointer self);
    Sent send_now(Frame& frame);
    // Takes in what the other side says of the frames it was sent; false for any other frame.
    bool bookkeeping(const Frame& frame);
    // Sends what waits; false when the socket is full again or broken.
    bool flush();
    // The next frame, nothing when none waits, or an error when the other side has gone or sent
    // what no frame is.
    std::expected<std::optional<Frame>, bool> read_one();

    Descriptor socket_;
    std::shared_ptr<Listener> listener_;
    guint read_watch_ = 0;
    guint write_watch_ = 0;
    bool broken_ = false;
    std::deque<Frame> waiting_;
    // What the frames with files sent so far hold, oldest first: the other side reads frames in
    // the order sent and says so for each of them, so the oldest goes first.
    struct Untaken {
        std::uint64_t id;
        std::shared_ptr<void> held, keep;
    };
    std::deque<Untaken> untaken_;
    // What frames the other side took and keeps the bytes of hold, by the frames' ids.
    std::map<std::uint64_t, std::shared_ptr<void>> kept_;
    std::vector<char> buffer_;
};

}  // namespace windhover::gtk

// The shell's side of the bridge's transport: each load of the app's own content announces itself
// with a private channel, and its calls come over that channel. A call's window and origin come
// from the web view whose announcement brought the channel and that view's committed address when
// the call arrives; its page from the channel; never from the call.

#include <gio/gunixfdlist.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/gtk/answer_memory.hpp"
#include "platform/gtk/channel.hpp"
#include "platform/gtk/platform.hpp"
#include "platform/gtk/shared_bytes.hpp"
#include "platform/gtk/transport_messages.hpp"

namespace windhover::gtk {
namespace {

// A string member of a message's parameters, borrowed and size-checked before any copy is made.
std::optional<std::string_view> text_at(GVariant* parameters, gsize index, std::size_t limit) {
    auto child = g_variant_get_child_value(parameters, index);
    gsize length = 0;
    const char* text = g_variant_get_string(child, &length);
    g_variant_unref(child);  // `text` stays valid: `parameters` holds the data
    if (length > limit) return std::nullopt;
    return std::string_view(text, length);
}

// Frames to the page's side must carry UTF-8; an error text may quote whatever bytes a path held.
std::string valid_text(std::string text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return valid.get();
}

Frame answer_frame(std::uint64_t id, bridge::Answer answer) {
    using Kind = bridge::Answer::Kind;
    std::expected<Frame, std::string> frame = std::unexpected(std::string());
    switch (answer.kind) {
        case Kind::value:
            frame = text_frame(FrameKind::value, id, std::move(answer.text));
            break;
        case Kind::error:
            frame = text_frame(FrameKind::error, id, valid_text(std::move(answer.text)));
            break;
        case Kind::bytes:
            if (auto file = sealed_file(answer.bytes); file) {
                frame =
                    Frame{.kind = FrameKind::bytes, .flags = 0, .id = id, .text = {}, .files = {}};
                frame->files.push_back(std::move(*file));
            } else {
                frame = std::unexpected(file.error());
            }
            break;
    }
    if (!frame)
        frame = Frame{.kind = FrameKind::error,
                      .flags = 0,
                      .id = id,
                      .text = valid_text(frame.error()),
                      .files = {}};
    // The answer counts against its page until the page's side has read it. Bytes it maps into
    // the page's memory count on until the page's buffer is collected; the call does not.
    if (frame->kind == FrameKind::bytes)
        frame->held = std::make_shared<BudgetClaim>(answer.claim.take_call());
    frame->keep = std::make_shared<BudgetClaim>(std::move(answer.claim));
    return std::move(*frame);
}

// The largest call text: the arguments and what leads them (the lengths of the key and the name,
// then the two).
constexpr std::size_t max_call_head_bytes =
    2 * sizeof(std::uint32_t) + max_page_key_bytes + messages::max_command_bytes;
constexpr std::size_t max_call_bytes = messages::max_args_bytes + max_call_head_bytes;

// A call as it came: its key and command's name read out of the frame, its arguments and body
// left in their memory files until the call is let through.
struct CallFrame {
    std::string key;
    std::string command;
    bridge::Unread args;
    bridge::Unread body;
};

std::string too_large(const std::string& error) {
    return error == "too many bytes" ? "bridge message too large" : error;
}

// What a memory file holds from `offset` on, read when the dispatcher asks.
bridge::Unread unread(Descriptor file, std::size_t size, std::size_t offset) {
    return bridge::Unread(
        size, [file = std::move(file), offset](std::span<std::uint8_t> into) -> Expected<void> {
            if (auto read = read_into(file.get(), into, offset); !read)
                return platform_error(std::move(read.error()));
            return {};
        });
}

std::expected<CallFrame, std::string> call_of(Frame& frame) {
    const bool in_file = frame.flags & text_in_file, with_bytes = frame.flags & with_body;
    if (frame.files.size() != std::size_t{in_file} + std::size_t{with_bytes})
        return std::unexpected(std::string("bridge message is malformed"));
    CallFrame call;
    if (in_file) {
        // The page's side sends a long call's whole text in the file; its head is read here, the
        // arguments after it stay there.
        if (!frame.text.empty()) return std::unexpected(std::string("bridge message is malformed"));
        auto& file = frame.files.front();
        const auto size = sealed_size(file.get(), max_call_bytes);
        if (!size) return std::unexpected(too_large(size.error()));
        std::string head(std::min(*size, max_call_head_bytes), '\0');
        if (auto read =
                read_into(file.get(), {reinterpret_cast<std::uint8_t*>(head.data()), head.size()});
            !read)
            return std::unexpected(read.error());
        const auto parts = call_parts(head);
        if (!parts)
            return std::unexpected(head.size() < *size ? std::string("bridge message too large")
                                                       : parts.error());
        call.key = parts->key;
        call.command = parts->command;
        const auto at = head.size() - parts->args.size();
        call.args = unread(std::move(file), *size - at, at);
    } else {
        const auto parts = call_parts(frame.text);
        if (!parts) return std::unexpected(parts.error());
        call.key = parts->key;
        call.command = parts->command;
        call.args = std::string(parts->args);
    }
    if (call.key.size() > max_page_key_bytes || call.command.size() > messages::max_command_bytes ||
        call.args.size() > messages::max_args_bytes)
        return std::unexpected(std::string("bridge message too large"));
    if (with_bytes) {
        auto& file = frame.files.back();
        const auto size = sealed_size(file.get(), messages::max_body_bytes);
        if (!size) return std::unexpected(too_large(size.error()));
        call.body = unread(std::move(file), *size, 0);
    }
    return call;
}

// What a call-back frame whose text continues in a shared file keeps until its page's side has
// read it: the file, the shared text and the claim.
struct SentCallBack {
    std::shared_ptr<const Descriptor> file;
    CallBack call_back;
};

}  // namespace

bool GtkPlatform::user_message(WebWindow& window, WebKitUserMessage* message) {
    if (std::string_view(webkit_user_message_get_name(message)) != messages::page) return false;
    start_page(window, message);
    return true;
}

// The extension made a key and a channel for a new load of the app's own content in this view's
// top frame. Whatever arrives over that channel comes from this view, and from no other.
void GtkPlatform::start_page(WebWindow& window, WebKitUserMessage* message) {
    auto* parameters = webkit_user_message_get_parameters(message);
    auto* fds = webkit_user_message_get_fd_list(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)")) || !fds ||
        g_unix_fd_list_get_length(fds) != 1)
        return;
    const auto key = text_at(parameters, 0, max_page_key_bytes);
    if (!key) return;
    Descriptor socket(g_unix_fd_list_get(fds, 0, nullptr));
    if (!Channel::is_channel(socket.get())) return;
    const auto page = window.session->announce(std::string(*key));
    if (page == no_page) return;  // the channel closes with `socket`: its side hears of it
    if (window.reload_note)
        tell_page(WEBKIT_WEB_VIEW(window.view), *std::exchange(window.reload_note, std::nullopt));
    window.channel = std::make_shared<Channel>(
        std::move(socket),
        [this, &window, page](Frame&& frame) { receive_call(window, page, std::move(frame)); },
        [&window, page] {
            // The load's side went (a new document, or the web process): so has the page.
            if (window.session->page() == page) end_page(window);
        });
}

void GtkPlatform::receive_call(WebWindow& window, PageId page, Frame&& frame) {
    if (frame.kind != FrameKind::call || window.session->page() != page) return;
    const std::weak_ptr<Channel> channel = window.channel;
    auto reply = [channel, id = frame.id](bridge::Answer answer) {
        if (auto open = channel.lock()) open->send(answer_frame(id, std::move(answer)));
    };
    auto call = call_of(frame);
    if (!call)
        return reply(bridge::Answer{.kind = bridge::Answer::Kind::error,
                                    .text = std::move(call.error()),
                                    .bytes = {},
                                    .claim = {}});
    // Window and origin are the view's, as it stands when the call arrives.
    window.session->call(page, window.session->address(), std::move(call->key),
                         std::move(call->command), std::move(call->args), std::move(call->body),
                         std::move(reply));
}

// The page's channel closes with it: its side rejects what still waits, and nothing more of the
// page's can arrive.
void end_page(WebWindow& window) {
    window.channel.reset();
    window.session->end();
}

// Every committed load replaces the page: what the previous one held goes with it. The new one,
// if it is the app's own content, starts when its side of the transport announces its key.
void GtkPlatform::load_committed(WebWindow& window) {
    window.channel.reset();
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(window.view));
    window.session->committed(uri ? uri : "");
}

namespace {

// The engine names why a web process ended; the page loaded after it hears it in these words.
std::string_view termination_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "it crashed or was killed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "it used more memory than it may";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "it was ended on request";
    }
    return "for an unknown reason";
}

}  // namespace

// The page's renderer is gone: so is the page, with everything it held. The window loads the
// app's page again in a new web process, unless its renderers keep dying.
void GtkPlatform::web_process_ended(WebWindow& window, WebKitWebProcessTerminationReason reason) {
    end_page(window);
    auto* view = WEBKIT_WEB_VIEW(window.view);
    switch (window.restarts.died()) {
        case RendererVerdict::reload:
            window.reload_note = reload_note(termination_reason(reason));
            webkit_web_view_load_uri(view, window.home.c_str());
            break;
        case RendererVerdict::stop:
            window.reload_note.reset();
            webkit_web_view_load_html(view, std::string(stopped_page_html).c_str(), "about:blank");
            break;
        case RendererVerdict::none:
            break;
    }
}

WebWindow* GtkPlatform::showing(PageId page) const {
    if (page == no_page) return nullptr;
    for (const auto& [label, window] : windows_)
        if (window->session->page() == page) return window.get();
    return nullptr;
}

bool GtkPlatform::call_back(PageId page, std::uint64_t callback, CallBack call_back) {
    auto* window = showing(page);
    if (!window || !window->channel) return false;
    // Over the channel, so it keeps its place among answers.
    auto frame = call_back_frame(callback, std::move(call_back));
    return frame && window->channel->send(std::move(*frame));
}

// JSON from the shell's encoder: UTF-8. A short one goes inline; a longer one sends its head
// inline and its tail in a memory file that all call-backs of the same tail share.
std::expected<Frame, std::string> GtkPlatform::call_back_frame(std::uint64_t callback,
                                                               CallBack call_back) {
    Frame frame{.kind = FrameKind::callback, .flags = 0, .id = callback, .text = {}, .files = {}};
    if (call_back.size() <= max_inline_bytes) {
        frame.text = call_back.text();
        frame.held = std::make_shared<BudgetClaim>(std::move(call_back.claim));
        return frame;
    }
    if (call_back.head.size() > max_inline_bytes)
        return std::unexpected(std::string("a call-back's head is too long"));
    auto file = last_tail_.file.lock();
    if (!file || last_tail_.tail.lock() != call_back.tail) {
        const auto& tail = call_back.tail->text();
        auto made = sealed_copy({reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size()});
        if (!made) return std::unexpected(made.error());
        file = std::make_shared<const Descriptor>(std::move(*made));
        last_tail_ = {.tail = call_back.tail, .file = file};
    }
    auto copy = duplicate(file->get());
    if (!copy) return std::unexpected(copy.error());
    frame.flags = text_in_file;
    frame.text = std::move(call_back.head);
    frame.files.push_back(std::move(*copy));
    frame.held = std::make_shared<SentCallBack>(
        SentCallBack{.file = std::move(file), .call_back = std::move(call_back)});
    return frame;
}

void GtkPlatform::tell_page(WebKitWebView* view, const std::string& text) const {
    auto* message =
        webkit_user_message_new(messages::console, g_variant_new("(s)", valid_text(text).c_str()));
    webkit_web_view_send_message_to_page(view, message, nullptr, nullptr, nullptr);
}

}  // namespace windhover::gtk

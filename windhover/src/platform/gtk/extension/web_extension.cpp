// The shell's half of the command bridge inside the web process. It gives the top frame of a
// page of the app's own content `__WINDHOVER_INTERNALS__` and nothing to any other frame or
// page; holds the page's key, made new for every load, where page script cannot reach it; and
// carries calls to the shell and answers back as user messages, bytes as sealed memory files.

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/random_token.hpp"
#include "platform/gtk/channel.hpp"
#include "platform/gtk/extension/mapped_buffer.hpp"
#include "platform/gtk/extension/surface_script.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/seatless_display.hpp"
#include "platform/gtk/shared_bytes.hpp"
#include "platform/gtk/transport_messages.hpp"
#include "windhover/shell_version.hpp"

namespace windhover::gtk::extension {
namespace {

std::string own_prefix;  // "<own origin>/": the app's own content lies below it

using ValuePtr = GObjectPtr<JSCValue>;

// One load of the app's own content in a page's top frame: its key, its channel to the shell, its
// calls waiting for an answer and the callbacks it registered. Goes with the load, and what it
// holds goes with it; the shell hears the channel close.
struct Document {
    std::string key;
    GObjectPtr<JSCContext> context;
    std::optional<PageReserve> reserve;  // where the shell's bytes are mapped, if the engine can
    std::unique_ptr<Channel> channel;
    struct Waiting {
        ValuePtr resolve, reject;
    };
    std::map<std::uint64_t, Waiting> waiting;
    std::uint64_t last_call = 0;
    std::map<std::uint64_t, ValuePtr> callbacks;
    std::uint64_t last_callback = 0;
};

struct Page {
    WebKitWebPage* page = nullptr;
    gulong cleared_handler = 0;          // on the default script world, which outlives the page
    std::shared_ptr<Document> current;   // the app's own content in the top frame, if it shows that
    GObjectPtr<JSCContext> top_context;  // the top frame's global, whatever it shows
};

// The native functions know their document only weakly: a function kept past its load finds
// nothing and refuses.
struct Binding {
    Page* page;
    std::weak_ptr<Document> document;
};

void free_binding(gpointer data) {
    std::unique_ptr<Binding>(static_cast<Binding*>(data)).reset();
}

bool is_own(const char* uri) {
    return uri && std::string_view(uri).starts_with(own_prefix);
}

void settle(const ValuePtr& function, JSCValue* value) {
    auto result = ValuePtr::adopt(
        jsc_value_function_call(function.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE));
    jsc_context_clear_exception(jsc_value_get_context(function.get()));
}

void reject_with(JSCContext* context, const ValuePtr& reject, const std::string& message) {
    auto text = ValuePtr::adopt(jsc_value_new_string(context, message.c_str()));
    settle(reject, text.get());
}

// The live document behind a binding, if the call really comes from it: the page's current load,
// called in its top frame's context. A document is made only for a load of the app's own
// content, and the load that replaces it makes a new global object, which drops it. The page's
// (and the frame's) address is no guide here: it already names a load just begun, which may
// never replace this one (a download the shell cancels).
std::shared_ptr<Document> live(const Binding& binding) {
    auto document = binding.document.lock();
    if (!document || document != binding.page->current) return nullptr;
    if (jsc_context_get_current() != document->context.get()) return nullptr;
    return document;
}

// The bytes of a sealed memory file as an ArrayBuffer: the file mapped privately as the buffer's
// own storage where the engine allows it, so the bytes are not copied on this side at all; read
// into array memory the engine made otherwise, the one copy they then take here. Small answers
// are read too: making the reserved memory and the mapping costs more than copying a few pages
// (measured: a 1-byte read 3-4 ms mapped against 1.6-2 ms copied; 256 KiB 2.6 against 3.3 ms).
constexpr std::size_t mapped_from = std::size_t{64} << 10;

// A mapped buffer keeps the shell's memory file alive in this process until the engine collects
// it: the shell is told so, and counts the bytes against the page until it hears the buffer has
// gone, as a browser counts a tab's buffers as its memory.
std::expected<ValuePtr, std::string> array_buffer_from(const std::shared_ptr<Document>& document,
                                                       int fd, std::uint64_t id) {
    auto* context = document->context.get();
    const auto size = sealed_size(fd, std::size_t{1} << 40);
    if (!size) return std::unexpected(size.error());
    if (*size >= mapped_from && document->reserve) {
        const std::weak_ptr<Document> weak = document;
        auto gone = [weak, id] {
            if (const auto still = weak.lock(); still && still->channel)
                still->channel->send(Frame{
                    .kind = FrameKind::released, .flags = 0, .id = id, .text = {}, .files = {}});
        };
        if (auto mapped = document->reserve->map(context, fd, *size, std::move(gone))) {
            if (document->channel)
                document->channel->send(
                    Frame{.kind = FrameKind::kept, .flags = 0, .id = id, .text = {}, .files = {}});
            return std::move(*mapped);
        }
    }
    auto array = ValuePtr::adopt(jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, *size));
    jsc_context_clear_exception(context);
    if (!array || !jsc_value_is_typed_array(array.get()))
        return std::unexpected(std::string("no memory for the bytes"));
    if (*size > 0) {
        gsize length = 0;
        auto* data =
            static_cast<std::uint8_t*>(jsc_value_typed_array_get_data(array.get(), &length));
        if (!data || length != *size)
            return std::unexpected(std::string("no memory for the bytes"));
        populate(data, *size);
        if (auto read = read_into(fd, {data, *size}); !read) return std::unexpected(read.error());
    }
    return ValuePtr::adopt(jsc_value_typed_array_get_buffer(array.get()));
}

// An answer from the shell settles the call it belongs to.
void answer_arrived(const std::shared_ptr<Document>& shared, Frame&& frame) {
    auto& document = *shared;
    auto node = document.waiting.extract(frame.id);
    if (node.empty()) return;
    auto& [resolve, reject] = node.mapped();
    auto* context = document.context.get();
    if (frame.kind == FrameKind::bytes) {
        if (frame.files.size() != 1)
            return reject_with(context, reject, "the shell's answer lacks its bytes");
        auto buffer = array_buffer_from(shared, frame.files.front().get(), frame.id);
        if (!buffer) return reject_with(context, reject, buffer.error());
        return settle(resolve, buffer->get());
    }
    auto text = frame_text(frame, messages::max_answer_bytes);
    if (!text) return reject_with(context, reject, text.error());
    if (frame.kind == FrameKind::error) return reject_with(context, reject, *text);
    auto value = ValuePtr::adopt(jsc_value_new_from_json(context, text->c_str()));
    jsc_context_clear_exception(context);
    settle(resolve, value.get());
}

// Runs a callback the page registered; only in the load it was registered in, which the
// channel the call-back came over belongs to.
void run_callback(Document& document, Frame&& frame) {
    const auto it = document.callbacks.find(frame.id);
    if (it == document.callbacks.end()) return;
    const auto function = it->second;  // the callback may remove itself
    auto payload = frame_text(frame, messages::max_answer_bytes);
    if (!payload) return;
    auto* context = document.context.get();
    auto value = ValuePtr::adopt(jsc_value_new_from_json(context, payload->c_str()));
    jsc_context_clear_exception(context);
    settle(function, value.get());
}

void frame_arrived(const std::weak_ptr<Document>& weak, Frame&& frame) {
    // Held while page script runs: a callback may end the load, and the channel with it.
    const auto document = weak.lock();
    if (!document) return;
    try {
        if (frame.kind == FrameKind::callback) return run_callback(*document, std::move(frame));
        if (frame.kind == FrameKind::value || frame.kind == FrameKind::error ||
            frame.kind == FrameKind::bytes)
            return answer_arrived(document, std::move(frame));
    } catch (const std::exception&) {
        // Out of memory while making the page's value: that promise stays unsettled, the web
        // process lives on.
    }
}

// The shell closed the channel: the load is over for it, so nothing still waiting will be
// answered.
void channel_closed(const std::weak_ptr<Document>& weak) {
    const auto document = weak.lock();
    if (!document) return;
    auto waiting = std::move(document->waiting);
    document->waiting.clear();
    auto* context = document->context.get();
    for (auto& [id, promise] : waiting)
        reject_with(context, promise.reject, "the shell dropped this call");
    document->channel.reset();
}

// The body of a call: nothing (false from the page-side script), an ArrayBuffer or a view of one.
// Its size is checked before a byte of it leaves the engine.
std::expected<std::optional<Descriptor>, std::string> body_of(JSCValue* body) {
    if (jsc_value_is_boolean(body) && !jsc_value_to_boolean(body)) return std::nullopt;
    const std::uint8_t* data = nullptr;
    gsize size = 0;
    if (jsc_value_is_array_buffer(body)) {
        size = jsc_value_array_buffer_get_size(body);
        if (size > messages::max_body_bytes)
            return std::unexpected(std::string("bridge message too large"));
        data = static_cast<const std::uint8_t*>(jsc_value_array_buffer_get_data(body, &size));
    } else if (jsc_value_is_typed_array(body)) {
        size = jsc_value_typed_array_get_size(body);
        if (size > messages::max_body_bytes)
            return std::unexpected(std::string("bridge message too large"));
        gsize length = 0;
        data = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(body, &length));
    } else {
        return std::unexpected(std::string("the body must be an ArrayBuffer or a typed array"));
    }
    auto file = sealed_copy({data, size});
    if (!file) return std::unexpected(file.error());
    return std::optional<Descriptor>(std::move(*file));
}

// A value's text whole, NULs and all: as a C string it would end at the first NUL, and a
// command name cut there could name another command than the one the page asked for. Nothing
// when the conversion fails (an exception in the value's own conversion, memory).
std::optional<std::string> text_of(JSCValue* value) {
    GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
    if (!bytes) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return data ? std::string(data, size) : std::string();
}

void send_call_unguarded(JSCValue* command, JSCValue* args, JSCValue* body, JSCValue* resolve,
                         JSCValue* reject, gpointer data) {
    auto& binding = *static_cast<Binding*>(data);
    auto* context = jsc_value_get_context(resolve);
    const auto rejecting = ValuePtr::share(reject);
    auto document = live(binding);
    if (!document)
        return reject_with(context, rejecting, "the bridge belongs to the app's own top frame");
    auto file = body_of(body);
    if (!file) return reject_with(context, rejecting, file.error());

    if (!document->channel) return reject_with(context, rejecting, "the shell dropped this call");
    const auto command_text = text_of(command);
    const auto args_text = text_of(args);
    if (!command_text || !args_text)
        return reject_with(context, rejecting, "the call's command or arguments are not text");
    // No command has a NUL in its name, and the shell's messages to the page could not quote it.
    if (command_text->find('\0') != std::string::npos)
        return reject_with(context, rejecting,
                           "the command name is not valid text (a NUL character)");
    const auto id = document->last_call + 1;
    auto frame =
        text_frame(FrameKind::call, id, call_text(document->key, *command_text, *args_text));
    if (!frame) return reject_with(context, rejecting, frame.error());
    if (*file) {
        frame->flags |= with_body;
        frame->files.push_back(std::move(**file));
    }
    if (!document->channel->send(std::move(*frame)))
        return reject_with(context, rejecting, "the shell dropped this call");
    document->last_call = id;
    document->waiting.emplace(id, Document::Waiting{ValuePtr::share(resolve), rejecting});
}

// Called from page script through the engine's C frames: nothing may be thrown across them.
void send_call(JSCValue* command, JSCValue* args, JSCValue* body, JSCValue* resolve,
               JSCValue* reject, gpointer data) {
    try {
        send_call_unguarded(command, args, body, resolve, reject, data);
    } catch (const std::exception& error) {
        reject_with(jsc_value_get_context(reject), ValuePtr::share(reject),
                    std::string("internal error: ") + error.what());
    }
}

JSCValue* register_callback(JSCValue* function, gpointer data) {
    auto& binding = *static_cast<Binding*>(data);
    auto* context = jsc_value_get_context(function);
    auto document = live(binding);
    if (!document || !jsc_value_is_function(function)) {
        jsc_context_throw(context, document ? "callback needs a function"
                                            : "the bridge belongs to the app's own top frame");
        return jsc_value_new_undefined(context);
    }
    const auto id = ++document->last_callback;
    document->callbacks.emplace(id, ValuePtr::share(function));
    return jsc_value_new_number(context, static_cast<double>(id));
}

void unregister_callback(JSCValue* id, gpointer data) {
    auto& binding = *static_cast<Binding*>(data);
    auto document = live(binding);
    if (!document || !jsc_value_is_number(id)) return;
    document->callbacks.erase(static_cast<std::uint64_t>(jsc_value_to_double(id)));
}

ValuePtr native(JSCContext* context, const char* name, GCallback callback, Page& page,
                const std::shared_ptr<Document>& document, GType returns,
                std::initializer_list<GType> parameters) {
    std::vector<GType> types(parameters);
    return ValuePtr::adopt(jsc_value_new_functionv(
        context, name, callback, new Binding{&page, document}, &free_binding, returns,
        static_cast<guint>(types.size()), types.data()));
}

// Hands the page surface this extension's native functions as the engine calls them cheaply.
// The engine turns a native function's arguments and `this` into objects, and where one is
// undefined or null the failed conversion builds and drops an error with a native stack trace:
// most of the web process's time per call. So no body goes as false, and each function is bound
// to an object of its own. Evaluated before any page script, like the surface itself.
constexpr std::string_view native_adapter =
    R"js((function (surface, send, register, unregister, limit) {
  "use strict";
  const bind = Function.prototype.call.bind(Function.prototype.bind), holder = Object.freeze({});
  const post = bind(send, holder);
  surface(function (cmd, args, body, resolve, reject) {
    post(cmd, args, body === undefined || body === null ? false : body, resolve, reject);
  }, bind(register, holder), bind(unregister, holder), limit);
}))js";

// A new global object in a page's top frame: a new load. Only the app's own content gets the
// bridge, with a key of its own that the shell learns before any call can come.
void install(WebKitScriptWorld* world, WebKitWebPage* web_page, WebKitFrame* frame, Page& page) {
    if (!webkit_frame_is_main_frame(frame)) return;
    if (page.page != web_page) return;
    page.current.reset();
    page.top_context =
        GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    if (!is_own(webkit_frame_get_uri(frame))) return;
    auto key = random_token();
    if (!key) return;  // no key, no bridge: every call is then refused at the shell

    auto document = std::make_shared<Document>();
    document->key = std::move(*key);
    document->context = page.top_context;
    auto* context = document->context.get();
    document->reserve = PageReserve::in(context);
    page.current = document;

    // The load's private channel: the shell's end rides on the announcement, which the shell
    // takes only from this view, so the channel is tied to the page it came from.
    auto ends = Channel::pair();
    if (!ends) return;
    const std::weak_ptr<Document> weak = document;
    document->channel = std::make_unique<Channel>(
        std::move(ends->first), [weak](Frame&& frame) { frame_arrived(weak, std::move(frame)); },
        [weak] { channel_closed(weak); });
    auto fds = GObjectPtr<GUnixFDList>::adopt(g_unix_fd_list_new());
    if (g_unix_fd_list_append(fds.get(), ends->second.get(), nullptr) < 0) return;
    auto* announce = webkit_user_message_new_with_fd_list(
        messages::page, g_variant_new("(s)", document->key.c_str()), fds.get());
    webkit_web_page_send_message_to_view(web_page, announce, nullptr, nullptr, nullptr);

    auto surface = ValuePtr::adopt(jsc_context_evaluate(
        context, surface_script.data(), static_cast<gssize>(surface_script.size())));
    auto send =
        native(context, "send", G_CALLBACK(&send_call), page, document, G_TYPE_NONE,
               {JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE});
    auto callback = native(context, "callback", G_CALLBACK(&register_callback), page, document,
                           JSC_TYPE_VALUE, {JSC_TYPE_VALUE});
    auto uncallback = native(context, "uncallback", G_CALLBACK(&unregister_callback), page,
                             document, G_TYPE_NONE, {JSC_TYPE_VALUE});
    auto limit = ValuePtr::adopt(
        jsc_value_new_number(context, static_cast<double>(messages::max_args_bytes)));
    auto adapter = ValuePtr::adopt(jsc_context_evaluate(
        context, native_adapter.data(), static_cast<gssize>(native_adapter.size())));
    auto done = ValuePtr::adopt(
        jsc_value_function_call(adapter.get(), JSC_TYPE_VALUE, surface.get(), JSC_TYPE_VALUE,
                                send.get(), JSC_TYPE_VALUE, callback.get(), JSC_TYPE_VALUE,
                                uncallback.get(), JSC_TYPE_VALUE, limit.get(), G_TYPE_NONE));
    jsc_context_clear_exception(context);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* web_page, WebKitFrame* frame,
                              gpointer data) {
    auto& page = *static_cast<Page*>(data);
    try {
        install(world, web_page, frame, page);
    } catch (const std::exception&) {
        page.current.reset();  // no bridge for this load; the shell refuses whatever comes
    }
}

// Tells the page's console why the shell refused something it asked of the engine.
void tell_console(Page& page, GVariant* parameters) {
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) return;
    const char* text = nullptr;
    g_variant_get(parameters, "(&s)", &text);
    const auto context = page.top_context;
    if (!context) return;
    auto console = ValuePtr::adopt(jsc_context_get_value(context.get(), "console"));
    if (!jsc_value_is_object(console.get())) return;
    auto result = ValuePtr::adopt(
        jsc_value_object_invoke_method(console.get(), "warn", G_TYPE_STRING, text, G_TYPE_NONE));
    jsc_context_clear_exception(context.get());
}

gboolean on_page_message(WebKitWebPage*, WebKitUserMessage* message, gpointer data) {
    auto& page = *static_cast<Page*>(data);
    const std::string_view name = webkit_user_message_get_name(message);
    if (name != messages::console) return FALSE;
    tell_console(page, webkit_user_message_get_parameters(message));
    return TRUE;
}

// The page has gone, though its web process may live on with other pages: the script world,
// which lives as long as the process, must not call into it any more.
void forget_page(gpointer data, GObject*) {
    const std::unique_ptr<Page> page(static_cast<Page*>(data));
    g_signal_handler_disconnect(webkit_script_world_get_default(), page->cleared_handler);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* web_page, gpointer) {
    auto page = std::make_unique<Page>();
    page->page = web_page;
    page->cleared_handler =
        g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                         G_CALLBACK(&on_window_object_cleared), page.get());
    g_signal_connect(web_page, "user-message-received", G_CALLBACK(&on_page_message), page.get());
    g_object_weak_ref(G_OBJECT(web_page), &forget_page, page.release());
}

}  // namespace
}  // namespace windhover::gtk::extension

// Which shell this extension was built with: the shell loads only its own, since an app installed
// beside another may otherwise be handed an extension that speaks a different protocol.
extern "C" G_MODULE_EXPORT const char* windhover_web_extension_version() {
    return WINDHOVER_VERSION_STRING;
}

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
    using namespace windhover::gtk;
    quiet_seatless_display();
    auto* init = const_cast<GVariant*>(data);
    if (!init || !g_variant_is_of_type(init, G_VARIANT_TYPE(messages::init_format))) return;
    const char* origin = nullptr;
    g_variant_get(init, "(&s)", &origin);
    extension::own_prefix = std::string(origin) + "/";
    g_signal_connect(extension, "page-created", G_CALLBACK(&extension::on_page_created), nullptr);
}

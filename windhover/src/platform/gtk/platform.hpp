#pragma once
// The Linux platform: GTK 3 windows holding WebKitGTK 4.1 web views.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "core/page_session.hpp"
#include "core/renderer_restarts.hpp"
#include "platform/gtk/answer_memory.hpp"
#include "platform/gtk/channel.hpp"
#include "platform/gtk/dialogs.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/profile_lock.hpp"
#include "platform/platform.hpp"
#include "windhover/error.hpp"

namespace windhover::gtk {

// The app's own content is served on this scheme and host; everything else is remote.
inline constexpr std::string_view app_scheme = "windhover";
inline constexpr std::string_view app_origin = "windhover://localhost";

class GtkPlatform;

// One top-level window and its web view; lives until the window is destroyed.
struct WebWindow {
    GtkPlatform* platform = nullptr;
    std::string label;
    GtkWidget* window = nullptr;  // owned by GTK's toplevel list
    GtkWidget* view = nullptr;    // owned by the window
    GObjectPtr<WebKitUserContentManager> content;
    // The pages the view shows; calls take their window from it and their origin from the
    // address it committed.
    std::unique_ptr<PageSession> session;
    std::shared_ptr<Channel> channel;  // the page's private channel to its side of the transport
    GtkWidget* box = nullptr;          // owned by the window: the menu bar's place above the view
    // The menu bar, as page script built it and as GTK shows it.
    std::shared_ptr<MenuNode> menu;
    GtkWidget* menu_bar = nullptr;  // owned by box
    GObjectPtr<GtkAccelGroup> accelerators;
    bool devtools_open = false;  // as the page last asked
    // The inspector's own page is still loading: closing it then leaves its web process
    // behind, so a close asked meanwhile waits for the load to end.
    bool devtools_loading = false;
    std::optional<bool> maximise_wanted;  // asked of the window manager, not yet confirmed
    std::string home;  // the app's page the window was made with, loaded again after a crash
    RendererRestarts restarts;
    // Why the page was loaded again, for the console of the next page that starts.
    std::optional<std::string> reload_note;
};

// Ends the page `window` shows, with its channel.
void end_page(WebWindow& window);

class GtkPlatform final : public Platform,
                          Loop,
                          Windows,
                          Transport,
                          Directories,
                          Menus,
                          Displays,
                          ImageDecoder,
                          DevTools {
  public:
    GtkPlatform(PlatformEvents& events, const PlatformOptions& options);
    ~GtkPlatform() override;

    [[nodiscard]] Expected<void> start();
    [[nodiscard]] bool handed_over() const override { return handed_over_; }

    [[nodiscard]] Loop& loop() override { return *this; }
    [[nodiscard]] Windows& windows() override { return *this; }
    [[nodiscard]] Transport& transport() override { return *this; }
    [[nodiscard]] Dialogs& dialogs() override { return dialogs_; }
    [[nodiscard]] Directories& directories() override { return *this; }
    [[nodiscard]] Menus& menus() override { return *this; }
    [[nodiscard]] Displays& displays() override { return *this; }
    [[nodiscard]] ImageDecoder& images() override { return *this; }
    [[nodiscard]] DevTools& devtools() override { return *this; }

    // Loop
    [[nodiscard]] int run() override;
    void quit(int status) override;
    void post(std::function<void()> task) override;

    // Windows
    void set_default_icon(const Icon& icon) override;
    [[nodiscard]] Expected<void> create_window(const WindowConfig& window,
                                               const PageSetup& page) override;
    [[nodiscard]] std::vector<std::string> window_labels() const override;
    [[nodiscard]] std::optional<WindowState> window_state(std::string_view label) const override;
    bool act(std::string_view label, WindowAction action) override;
    [[nodiscard]] std::string app_url(std::string_view relative) const override;

    // Transport
    bool call_back(PageId page, std::uint64_t callback, CallBack call_back) override;
    [[nodiscard]] ByteBuffer byte_buffer(std::size_t size) override { return answer_buffer(size); }

    // Directories
    [[nodiscard]] Expected<std::filesystem::path> directory(BaseDirectory which) const override;

    // Displays
    [[nodiscard]] std::vector<Monitor> monitors() const override;
    [[nodiscard]] std::optional<Monitor> window_monitor(std::string_view label) const override;
    [[nodiscard]] Expected<Position> cursor_position() const override;

    // DevTools
    [[nodiscard]] Expected<bool> toggle_devtools(std::string_view label) override;

    // ImageDecoder
    [[nodiscard]] Expected<Image> decode(std::span<const std::uint8_t> bytes,
                                         std::stop_token stop) const override;

    // Menus
    bool set_menu_bar(std::string_view label, std::shared_ptr<MenuNode> menu) override;
    [[nodiscard]] std::shared_ptr<MenuNode> menu_bar(std::string_view label) const override;
    void refresh_menus() override;
    [[nodiscard]] Expected<void> popup_menu(std::string_view label, std::shared_ptr<MenuNode> menu,
                                            std::optional<Position> at) override;

    [[nodiscard]] const WebPolicy& policy() const { return policy_; }

    // Called by the signal handlers.
    bool user_message(WebWindow& window, WebKitUserMessage* message);
    void scheme_request(WebKitURISchemeRequest* request);
    // Tells the page in `view` why the shell refused what it asked for.
    void tell_page(WebKitWebView* view, const std::string& text) const;
    void window_destroyed(WebWindow& window);
    void load_committed(WebWindow& window);
    void web_process_ended(WebWindow& window, WebKitWebProcessTerminationReason reason);
    void report(const WindowEvent& event) { events_.on_window_event(event); }
    void activated(MenuActivation activation) { events_.on_menu_activated(activation); }
    void watch_window(WebWindow& window);  // focus, theme and close requests
    void run_predefined(std::string_view label, PredefinedItem item);

  private:
    [[nodiscard]] WebWindow* find(std::string_view label) const;
    [[nodiscard]] WebWindow* showing(PageId page) const;
    void start_page(WebWindow& window, WebKitUserMessage* message);
    void receive_call(WebWindow& window, PageId page, Frame&& frame);
    void present();
    [[nodiscard]] std::expected<Frame, std::string> call_back_frame(std::uint64_t callback,
                                                                    CallBack call_back);

    PlatformEvents& events_;
    std::string identifier_;
    std::string name_;
    const WebPolicy& policy_;
    GMainLoop* loop_ = nullptr;
    // Held for the platform's life, let go after everything that uses the profile's folder.
    std::unique_ptr<ProfileLock> profile_;
    bool handed_over_ = false;
    // Held while posted work may run; let go as the platform starts to go.
    std::shared_ptr<const bool> open_ = std::make_shared<const bool>(true);
    int status_ = 0;
    GObjectPtr<WebKitWebContext> web_context_;
    std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
    GtkDialogs dialogs_;
    PageNumbers page_numbers_;
    // The memory file of the call-back text sent last in one, while a call-back still holds it:
    // the listeners of one emit are called back one after another and share it.
    struct TailFile {
        std::weak_ptr<const SharedText> tail;
        std::weak_ptr<const Descriptor> file;
    } last_tail_;
};

}  // namespace windhover::gtk

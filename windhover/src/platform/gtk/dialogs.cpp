#include "platform/gtk/dialogs.hpp"

#include <utility>

#include "platform/gtk/gobject_ptr.hpp"

namespace windhover::gtk {

// Either a message dialog or a file chooser, with what turns its response into the answer. Its
// end takes the dialog off the screen, so a dialog goes however its call ends.
struct GtkDialogs::Showing {
    GtkDialogs* owner = nullptr;
    DialogId id = 0;
    GtkWidget* message = nullptr;  // in GTK's list of top-level windows until destroyed
    GObjectPtr<GtkFileChooserNative> chooser;
    std::function<void(int response)> respond;

    Showing(GtkDialogs& dialogs, DialogId number) : owner(&dialogs), id(number) {}
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;
    ~Showing() {
        if (message) {
            g_signal_handlers_disconnect_by_data(message, this);
            gtk_widget_destroy(message);
        }
        if (chooser) {
            g_signal_handlers_disconnect_by_data(chooser.get(), this);
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser.get()));
        }
    }
};

namespace {

// GTK answers with response ids; the page is told the button's name.
constexpr int response_ok = 1, response_cancel = 2, response_yes = 3, response_no = 4;

void on_response(GtkWidget*, int response, gpointer data) {
    const auto* showing = static_cast<GtkDialogs::Showing*>(data);
    showing->owner->answered(showing->id, response);
}

void on_chooser_response(GtkNativeDialog*, int response, gpointer data) {
    const auto* showing = static_cast<GtkDialogs::Showing*>(data);
    showing->owner->answered(showing->id, response);
}

// A message dialog destroyed from outside (its window closed) answers as closed without a button.
void on_destroyed(GtkWidget*, gpointer data) {
    auto* showing = static_cast<GtkDialogs::Showing*>(data);
    showing->message = nullptr;
    showing->owner->answered(showing->id, GTK_RESPONSE_NONE);
}

std::vector<std::pair<int, std::string>> buttons_for(const MessageDialog& dialog) {
    const std::string ok = dialog.ok_label.empty() ? "Ok" : dialog.ok_label;
    const std::string cancel = dialog.cancel_label.empty() ? "Cancel" : dialog.cancel_label;
    switch (dialog.buttons) {
        case MessageButtons::ok:
            return {{response_ok, "Ok"}};
        case MessageButtons::ok_cancel:
            return {{response_cancel, "Cancel"}, {response_ok, "Ok"}};
        case MessageButtons::yes_no:
            return {{response_no, "No"}, {response_yes, "Yes"}};
        case MessageButtons::yes_no_cancel:
            return {{response_cancel, "Cancel"}, {response_no, "No"}, {response_yes, "Yes"}};
        case MessageButtons::ok_custom:
            return {{response_ok, ok}};
        case MessageButtons::ok_cancel_custom:
            return {{response_cancel, cancel}, {response_ok, ok}};
    }
    return {{response_ok, "Ok"}};
}

GtkMessageType message_type(MessageKind kind) {
    switch (kind) {
        case MessageKind::warning:
            return GTK_MESSAGE_WARNING;
        case MessageKind::error:
            return GTK_MESSAGE_ERROR;
        case MessageKind::info:
            break;
    }
    return GTK_MESSAGE_INFO;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& filter : filters) {
        auto* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions)
            gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // the chooser takes the floating ref
    }
}

std::vector<std::filesystem::path> chosen_in(GtkFileChooser* chooser) {
    std::vector<std::filesystem::path> chosen;
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = files; item; item = item->next) {
        GCharPtr name(static_cast<char*>(item->data));
        chosen.emplace_back(name.get());
    }
    g_slist_free(files);
    return chosen;
}

}  // namespace

GtkDialogs::GtkDialogs(std::function<GtkWindow*(std::string_view)> window)
    : window_(std::move(window)) {}

GtkDialogs::~GtkDialogs() = default;

void GtkDialogs::answered(DialogId id, int response) {
    auto node = showing_.extract(id);
    if (node.empty()) return;
    // The dialog stays on the screen while its answer is read from it, and leaves after.
    node.mapped()->respond(response);
}

void GtkDialogs::close(DialogId id) {
    showing_.erase(id);
}

void GtkDialogs::message(DialogOwner owner, MessageDialog dialog,
                         std::function<void(std::string)> done) {
    auto* widget = gtk_message_dialog_new(
        window_(owner.window),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        message_type(dialog.kind), GTK_BUTTONS_NONE, "%s", dialog.message.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
    auto answers = buttons_for(dialog);
    for (const auto& [id, name] : answers)
        gtk_dialog_add_button(GTK_DIALOG(widget), name.c_str(), id);
    // Enter answers the affirmative button, as users of message boxes expect.
    const int affirmative = answers.back().first;
    gtk_dialog_set_default_response(GTK_DIALOG(widget), affirmative);
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), affirmative));

    auto showing = std::make_unique<Showing>(*this, owner.id);
    showing->message = widget;
    showing->respond = [answers = std::move(answers), done = std::move(done)](int response) {
        std::string answer = "Cancel";  // closing the dialog without a button
        for (const auto& [id, name] : answers)
            if (id == response) answer = name;
        done(std::move(answer));
    };
    g_signal_connect(widget, "response", G_CALLBACK(on_response), showing.get());
    g_signal_connect(widget, "destroy", G_CALLBACK(on_destroyed), showing.get());
    showing_.insert_or_assign(owner.id, std::move(showing));
    gtk_widget_show_all(widget);
}

void GtkDialogs::choose(
    DialogOwner owner, const FileDialog& dialog, GtkFileChooserAction action, const char* accept,
    std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) {
    auto chooser = GObjectPtr<GtkFileChooserNative>::adopt(
        gtk_file_chooser_native_new(dialog.title.empty() ? nullptr : dialog.title.c_str(),
                                    window_(owner.window), action, accept, "_Cancel"));
    auto* as_chooser = GTK_FILE_CHOOSER(chooser.get());
    gtk_file_chooser_set_select_multiple(as_chooser, dialog.multiple);
    gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
    add_filters(as_chooser, dialog.filters);
    if (dialog.default_path) {
        const auto& path = *dialog.default_path;
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE && path.has_filename() &&
            !std::filesystem::is_directory(path)) {
            if (path.has_parent_path())
                gtk_file_chooser_set_current_folder(as_chooser, path.parent_path().c_str());
            gtk_file_chooser_set_current_name(as_chooser, path.filename().c_str());
        } else {
            gtk_file_chooser_set_current_folder(as_chooser, path.c_str());
        }
    }
    auto showing = std::make_unique<Showing>(*this, owner.id);
    showing->chooser = chooser;
    showing->respond = [as_chooser, done = std::move(done)](int response) {
        if (response != GTK_RESPONSE_ACCEPT) return done(std::nullopt);
        done(chosen_in(as_chooser));
    };
    g_signal_connect(chooser.get(), "response", G_CALLBACK(on_chooser_response), showing.get());
    showing_.insert_or_assign(owner.id, std::move(showing));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser.get()));
}

void GtkDialogs::open(DialogOwner owner, FileDialog dialog,
                      std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) {
    const auto action =
        dialog.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    choose(std::move(owner), dialog, action, "_Open", std::move(done));
}

void GtkDialogs::save(DialogOwner owner, FileDialog dialog,
                      std::function<void(std::optional<std::filesystem::path>)> done) {
    dialog.multiple = false;
    choose(std::move(owner), dialog, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save",
           [done = std::move(done)](std::optional<std::vector<std::filesystem::path>> chosen) {
               if (!chosen || chosen->empty()) return done(std::nullopt);
               done(std::move(chosen->front()));
           });
}

}  // namespace windhover::gtk

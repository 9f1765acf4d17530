#include "platform/gtk/gtk_dialogs.hpp"

#include <memory>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"

namespace windhover::gtk {
namespace {

// GTK answers with response ids; the page is told the button's name.
constexpr int response_ok = 1, response_cancel = 2, response_yes = 3, response_no = 4;

struct MessageState {
    std::function<void(std::string)> done;
    std::vector<std::pair<int, std::string>> answers;
};

void on_message_response(GtkDialog* dialog, int response, gpointer data) {
    std::unique_ptr<MessageState> state(static_cast<MessageState*>(data));
    std::string answer = "Cancel";  // closing the dialog without a button
    for (const auto& [id, name] : state->answers)
        if (id == response) answer = name;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    state->done(std::move(answer));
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

struct ChooserState {
    GObjectPtr<GtkFileChooserNative> chooser;
    std::function<void(std::optional<std::vector<std::filesystem::path>>)> done;
};

void on_chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
    std::unique_ptr<ChooserState> state(static_cast<ChooserState*>(data));
    if (response != GTK_RESPONSE_ACCEPT) return state->done(std::nullopt);
    std::vector<std::filesystem::path> chosen;
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item; item = item->next) {
        GCharPtr name(static_cast<char*>(item->data));
        chosen.emplace_back(name.get());
    }
    g_slist_free(files);
    state->done(std::move(chosen));
}

void run_chooser(GtkWindow* parent, const FileDialog& dialog, GtkFileChooserAction action,
                 const char* accept,
                 std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) {
    auto chooser = GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
        dialog.title.empty() ? nullptr : dialog.title.c_str(), parent, action, accept, "_Cancel"));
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
    auto state = std::make_unique<ChooserState>(ChooserState{chooser, std::move(done)});
    g_signal_connect(chooser.get(), "response", G_CALLBACK(on_chooser_response), state.release());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser.get()));
}

}  // namespace

void GtkDialogs::message(MessageDialog dialog, std::function<void(std::string)> done) {
    auto* widget = gtk_message_dialog_new(
        parent_(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        message_type(dialog.kind), GTK_BUTTONS_NONE, "%s", dialog.message.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
    auto state = std::make_unique<MessageState>(MessageState{std::move(done), buttons_for(dialog)});
    for (const auto& [id, name] : state->answers)
        gtk_dialog_add_button(GTK_DIALOG(widget), name.c_str(), id);
    // Enter answers the affirmative button, as users of message boxes expect.
    const int affirmative = state->answers.back().first;
    gtk_dialog_set_default_response(GTK_DIALOG(widget), affirmative);
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), affirmative));
    g_signal_connect(widget, "response", G_CALLBACK(on_message_response), state.release());
    gtk_widget_show_all(widget);
}

void GtkDialogs::open(FileDialog dialog,
                      std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) {
    const auto action =
        dialog.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    run_chooser(parent_(), dialog, action, "_Open", std::move(done));
}

void GtkDialogs::save(FileDialog dialog,
                      std::function<void(std::optional<std::filesystem::path>)> done) {
    dialog.multiple = false;
    run_chooser(parent_(), dialog, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save",
                [done = std::move(done)](std::optional<std::vector<std::filesystem::path>> chosen) {
                    if (!chosen || chosen->empty()) return done(std::nullopt);
                    done(std::move(chosen->front()));
                });
}

}  // namespace windhover::gtk

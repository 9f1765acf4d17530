// Menus page script built, shown as GTK menu bars and pop-up menus. The widgets are made afresh
// from the menu's model whenever it changes; the model stays the one truth.
#include <array>
#include <cctype>
#include <cstddef>

#include "core/predefined_items.hpp"
#include "platform/gtk/platform.hpp"
#include "windhover/error.hpp"

namespace windhover::gtk {
namespace {

// What a menu widget needs to report an activation: kept on the widget, freed with it.
struct ItemLink {
    GtkPlatform* platform;
    std::shared_ptr<MenuNode> node;
    std::string window;
};

void free_link(gpointer data) {
    delete static_cast<ItemLink*>(data);
}

// "&" marks a mnemonic in the model; GTK marks it with "_".
std::string mnemonic(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_')
            out += "__";
        else if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            out += text[++i];
        else if (text[i] == '&')
            out += '_';
        else
            out += text[i];
    }
    return out;
}

struct NamedKey {
    std::string_view name;
    guint keyval;
};

constexpr NamedKey named_keys[] = {
    {"Enter", GDK_KEY_Return},
    {"Tab", GDK_KEY_Tab},
    {"Space", GDK_KEY_space},
    {"Backspace", GDK_KEY_BackSpace},
    {"Delete", GDK_KEY_Delete},
    {"Escape", GDK_KEY_Escape},
    {"Insert", GDK_KEY_Insert},
    {"Home", GDK_KEY_Home},
    {"End", GDK_KEY_End},
    {"PageUp", GDK_KEY_Page_Up},
    {"PageDown", GDK_KEY_Page_Down},
    {"Up", GDK_KEY_Up},
    {"Down", GDK_KEY_Down},
    {"Left", GDK_KEY_Left},
    {"Right", GDK_KEY_Right},
    {"Plus", GDK_KEY_plus},
    {"Minus", GDK_KEY_minus},
    {"Equal", GDK_KEY_equal},
    {"Comma", GDK_KEY_comma},
    {"Period", GDK_KEY_period},
    {"Slash", GDK_KEY_slash},
    {"Backslash", GDK_KEY_backslash},
    {"Semicolon", GDK_KEY_semicolon},
    {"Quote", GDK_KEY_apostrophe},
    {"Backquote", GDK_KEY_grave},
    {"BracketLeft", GDK_KEY_bracketleft},
    {"BracketRight", GDK_KEY_bracketright},
};

guint keyval_of(const std::string& key) {
    if (key.size() == 1)
        return gdk_unicode_to_keyval(
            static_cast<guint32>(std::tolower(static_cast<unsigned char>(key[0]))));
    if (key[0] == 'F') return GDK_KEY_F1 + static_cast<guint>(std::stoi(key.substr(1)) - 1);
    for (const auto& [name, keyval] : named_keys)
        if (name == key) return keyval;
    return 0;
}

GdkModifierType modifiers_of(const Accelerator& accelerator) {
    int mask = 0;
    if (accelerator.control) mask |= GDK_CONTROL_MASK;
    if (accelerator.shift) mask |= GDK_SHIFT_MASK;
    if (accelerator.alt) mask |= GDK_MOD1_MASK;
    if (accelerator.super) mask |= GDK_SUPER_MASK;
    return static_cast<GdkModifierType>(mask);
}

GObjectPtr<GdkPixbuf> menu_icon(const Image& image) {
    GBytesPtr bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
    auto full = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width) * 4));
    int size = 16;
    gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &size, nullptr);
    return GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_scale_simple(full.get(), size, size, GDK_INTERP_BILINEAR));
}

// The editing items run the engine's own editing commands, in the order of PredefinedItem.
constexpr std::array<const char*, 7> editing_commands{
    nullptr,
    WEBKIT_EDITING_COMMAND_UNDO,
    WEBKIT_EDITING_COMMAND_REDO,
    WEBKIT_EDITING_COMMAND_CUT,
    WEBKIT_EDITING_COMMAND_COPY,
    WEBKIT_EDITING_COMMAND_PASTE,
    WEBKIT_EDITING_COMMAND_SELECT_ALL,
};

// The predefined items in one window of this platform; the label names that same window.
class Predefined final : public PredefinedActions {
  public:
    Predefined(GtkPlatform& platform, WebWindow& window) : platform_(platform), window_(window) {}

    void edit(std::string_view, PredefinedItem item) override {
        const auto index = static_cast<std::size_t>(item);
        if (index < editing_commands.size() && editing_commands[index])
            webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(window_.view),
                                                    editing_commands[index]);
    }
    void minimize(std::string_view) override { gtk_window_iconify(GTK_WINDOW(window_.window)); }
    void toggle_maximize(std::string_view label) override {
        platform_.act(label, WindowAction::toggle_maximize);
    }
    void toggle_fullscreen(std::string_view) override {
        auto* gtk_window = GTK_WINDOW(window_.window);
        auto* gdk = gtk_widget_get_window(window_.window);
        if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN))
            gtk_window_unfullscreen(gtk_window);
        else
            gtk_window_fullscreen(gtk_window);
    }
    void close(std::string_view label) override { platform_.act(label, WindowAction::close); }
    void quit() override { platform_.quit(0); }

  private:
    GtkPlatform& platform_;
    WebWindow& window_;
};

void on_activate(GtkMenuItem* widget, gpointer) {
    auto* link = static_cast<ItemLink*>(g_object_get_data(G_OBJECT(widget), "windhover-item"));
    if (!link) return;
    if (GTK_IS_CHECK_MENU_ITEM(widget))
        link->node->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));
    // The report first: a predefined item may close the window the link points into.
    auto platform = link->platform;
    auto node = link->node;
    auto label = link->window;
    platform->activated({node, label});
    if (node->kind == MenuKind::predefined) platform->run_predefined(label, node->predefined);
}

class MenuBuilder {
  public:
    MenuBuilder(GtkPlatform& platform, std::string window, GtkAccelGroup* accelerators)
        : platform_(platform), window_(std::move(window)), accelerators_(accelerators) {}

    void fill(GtkMenuShell* shell, const MenuNode& menu) {
        for (const auto& child : menu.items) gtk_menu_shell_append(shell, item(child));
    }

  private:
    GtkWidget* item(const std::shared_ptr<MenuNode>& node) {
        if (node->kind == MenuKind::predefined && node->predefined == PredefinedItem::separator)
            return gtk_separator_menu_item_new();
        GtkWidget* widget = nullptr;
        const auto label = mnemonic(node->text);
        if (node->kind == MenuKind::check) {
            widget = gtk_check_menu_item_new_with_mnemonic(label.c_str());
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), node->checked);
        } else if (node->kind == MenuKind::icon) {
            widget = gtk_menu_item_new();
            auto* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
            if (node->icon)
                gtk_container_add(GTK_CONTAINER(box),
                                  gtk_image_new_from_pixbuf(menu_icon(*node->icon).get()));
            auto* text = gtk_accel_label_new(label.c_str());
            gtk_label_set_use_underline(GTK_LABEL(text), TRUE);
            gtk_label_set_xalign(GTK_LABEL(text), 0);
            gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(text), widget);
            gtk_box_pack_end(GTK_BOX(box), text, TRUE, TRUE, 0);
            gtk_container_add(GTK_CONTAINER(widget), box);
        } else {
            widget = gtk_menu_item_new_with_mnemonic(label.c_str());
        }
        gtk_widget_set_sensitive(widget, node->enabled);
        if (node->accelerator) accelerator(widget, *node->accelerator);
        if (node->kind == MenuKind::submenu) {
            auto* submenu = gtk_menu_new();
            if (accelerators_) gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators_);
            fill(GTK_MENU_SHELL(submenu), *node);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
        } else {
            g_object_set_data_full(G_OBJECT(widget), "windhover-item",
                                   new ItemLink{&platform_, node, window_}, &free_link);
            g_signal_connect(widget, "activate", G_CALLBACK(on_activate), nullptr);
        }
        return widget;
    }

    void accelerator(GtkWidget* widget, const Accelerator& accelerator) {
        const guint key = keyval_of(accelerator.key);
        const auto mods = modifiers_of(accelerator);
        if (key == 0) return;
        if (accelerators_) {
            gtk_widget_add_accelerator(widget, "activate", accelerators_, key, mods,
                                       GTK_ACCEL_VISIBLE);
            return;
        }
        // A pop-up menu only shows the shortcut; the window's menu bar is what answers keys.
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
        if (GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
    }

    GtkPlatform& platform_;
    std::string window_;
    GtkAccelGroup* accelerators_;
};

gboolean destroy_later(gpointer menu) {
    gtk_widget_destroy(GTK_WIDGET(menu));
    return G_SOURCE_REMOVE;
}

// An item activates after its menu is taken down: the menu goes once the loop is idle again.
void on_popup_done(GtkMenuShell* menu, gpointer) {
    g_idle_add(&destroy_later, menu);
}

void rebuild(GtkPlatform& platform, WebWindow& window) {
    if (window.menu_bar) gtk_widget_destroy(std::exchange(window.menu_bar, nullptr));
    if (window.accelerators)
        gtk_window_remove_accel_group(GTK_WINDOW(window.window), window.accelerators.get());
    window.accelerators = {};
    if (!window.menu) return;
    window.accelerators = GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(GTK_WINDOW(window.window), window.accelerators.get());
    window.menu_bar = gtk_menu_bar_new();
    MenuBuilder(platform, window.label, window.accelerators.get())
        .fill(GTK_MENU_SHELL(window.menu_bar), *window.menu);
    gtk_box_pack_start(GTK_BOX(window.box), window.menu_bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(window.box), window.menu_bar, 0);
    gtk_widget_show_all(window.menu_bar);
}

}  // namespace

bool GtkPlatform::set_menu_bar(std::string_view label, std::shared_ptr<MenuNode> menu) {
    auto* window = find(label);
    if (!window) return false;
    window->menu = std::move(menu);
    rebuild(*this, *window);
    return true;
}

std::shared_ptr<MenuNode> GtkPlatform::menu_bar(std::string_view label) const {
    const auto* window = find(label);
    return window ? window->menu : nullptr;
}

void GtkPlatform::refresh_menus() {
    for (auto& [label, window] : windows_)
        if (window->menu) rebuild(*this, *window);
}

void GtkPlatform::run_predefined(std::string_view label, PredefinedItem item) {
    auto* window = find(label);
    if (!window) return;
    Predefined actions(*this, *window);
    windhover::run_predefined(actions, label, item);
}

Expected<void> GtkPlatform::popup_menu(std::string_view label, std::shared_ptr<MenuNode> menu,
                                       std::optional<Position> at) {
    auto* window = find(label);
    if (!window) return not_found(quoted("window", label));
    auto* surface = gtk_widget_get_window(window->view);
    if (!surface || !gtk_widget_get_mapped(window->window))
        return refused(quoted("window", label) + " is not on screen");
    auto* popup = gtk_menu_new();
    MenuBuilder(*this, window->label, nullptr).fill(GTK_MENU_SHELL(popup), *menu);
    gtk_menu_attach_to_widget(GTK_MENU(popup), window->view, nullptr);
    g_signal_connect(popup, "deactivate", G_CALLBACK(on_popup_done), nullptr);
    gtk_widget_show_all(popup);
    if (at) {
        const GdkRectangle point{static_cast<int>(at->x), static_cast<int>(at->y), 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(popup), surface, &point, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, nullptr);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(popup), nullptr);
    }
    return {};
}

}  // namespace windhover::gtk

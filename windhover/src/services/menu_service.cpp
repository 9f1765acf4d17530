// Menus for page script: built from items, shown as a window's menu bar or popped up, changed
// while shown. Every menu and item is a resource of the page that made it; an activated item
// reaches that page's app listeners as the "menu" event.
#include "core/menu_model.hpp"
#include "services/builtin.hpp"
#include "windhover/host.hpp"

namespace windhover {
namespace {

using nlohmann::json;
using Node = std::shared_ptr<MenuNode>;

struct MenuOptions {
    std::optional<std::string> id;
    std::optional<std::string> text;
    std::optional<bool> enabled;
    std::optional<bool> checked;
    std::optional<std::string> accelerator;
    std::optional<ResourceId> icon;
    std::optional<std::string> item;  // a predefined item's name
    std::optional<std::vector<ResourceId>> items;
    static constexpr auto fields = windhover::fields(
        field("id", &MenuOptions::id), field("text", &MenuOptions::text),
        field("enabled", &MenuOptions::enabled), field("checked", &MenuOptions::checked),
        field("accelerator", &MenuOptions::accelerator),
        field("icon", &MenuOptions::icon, resource_ids), field("item", &MenuOptions::item),
        field("items", &MenuOptions::items, resource_ids));
};

struct NewMenu {
    MenuKind kind = MenuKind::menu;
    MenuOptions options;
    static constexpr auto fields =
        windhover::fields(field("kind", &NewMenu::kind), defaulted("options", &NewMenu::options));
};

// Which options each kind takes; one given to a kind it does not apply to is refused.
struct Option {
    std::string_view name;
    bool (*given)(const MenuOptions&);
};
constexpr Option options[] = {
    {"id", [](const MenuOptions& o) { return o.id.has_value(); }},
    {"text", [](const MenuOptions& o) { return o.text.has_value(); }},
    {"enabled", [](const MenuOptions& o) { return o.enabled.has_value(); }},
    {"checked", [](const MenuOptions& o) { return o.checked.has_value(); }},
    {"accelerator", [](const MenuOptions& o) { return o.accelerator.has_value(); }},
    {"icon", [](const MenuOptions& o) { return o.icon.has_value(); }},
    {"item", [](const MenuOptions& o) { return o.item.has_value(); }},
    {"items", [](const MenuOptions& o) { return o.items.has_value(); }},
};

struct KindOptions {
    MenuKind kind;
    std::vector<std::string_view> options;
    bool needs_text;
};

const KindOptions kind_options[] = {
    {MenuKind::menu, {"id", "items"}, false},
    {MenuKind::submenu, {"id", "text", "enabled", "items"}, true},
    {MenuKind::item, {"id", "text", "enabled", "accelerator"}, true},
    {MenuKind::check, {"id", "text", "enabled", "checked", "accelerator"}, true},
    {MenuKind::icon, {"id", "text", "enabled", "accelerator", "icon"}, true},
    {MenuKind::predefined, {"id", "item", "text", "accelerator"}, false},
};

const KindOptions& options_of(MenuKind kind) {
    for (const auto& entry : kind_options)
        if (entry.kind == kind) return entry;
    return kind_options[0];
}

struct Rid {
    ResourceId rid = 0;
    static constexpr auto fields = windhover::fields(field("rid", &Rid::rid, resource_ids));
};

struct Put {
    ResourceId rid = 0;
    std::vector<ResourceId> items;
    static constexpr auto fields = windhover::fields(field("rid", &Put::rid, resource_ids),
                                                     field("items", &Put::items, resource_ids));
};

struct Insert {
    ResourceId rid = 0;
    std::vector<ResourceId> items;
    std::size_t position = 0;
    static constexpr auto fields = windhover::fields(field("rid", &Insert::rid, resource_ids),
                                                     field("items", &Insert::items, resource_ids),
                                                     field("position", &Insert::position));
};

struct Remove {
    ResourceId rid = 0;
    ResourceId item = 0;
    static constexpr auto fields = windhover::fields(field("rid", &Remove::rid, resource_ids),
                                                     field("item", &Remove::item, resource_ids));
};

struct RemoveAt {
    ResourceId rid = 0;
    std::size_t position = 0;
    static constexpr auto fields = windhover::fields(field("rid", &RemoveAt::rid, resource_ids),
                                                     field("position", &RemoveAt::position));
};

struct Get {
    ResourceId rid = 0;
    std::string id;
    static constexpr auto fields =
        windhover::fields(field("rid", &Get::rid, resource_ids), field("id", &Get::id));
};

struct At {
    double x = 0;
    double y = 0;
    static constexpr auto fields = windhover::fields(field("x", &At::x), field("y", &At::y));
};

struct Popup {
    ResourceId rid = 0;
    std::optional<std::string> window;  // the caller's own without one
    std::optional<At> at;               // where the pointer is without one
    static constexpr auto fields =
        windhover::fields(field("rid", &Popup::rid, resource_ids), field("window", &Popup::window),
                          field("at", &Popup::at));
};

struct WindowMenu {
    ResourceId rid = 0;
    std::optional<std::string> window;
    static constexpr auto fields = windhover::fields(field("rid", &WindowMenu::rid, resource_ids),
                                                     field("window", &WindowMenu::window));
};

struct SetText {
    ResourceId rid = 0;
    std::string text;
    static constexpr auto fields =
        windhover::fields(field("rid", &SetText::rid, resource_ids), field("text", &SetText::text));
};

struct SetFlag {
    ResourceId rid = 0;
    bool value = false;
};
struct SetEnabled : SetFlag {
    static constexpr auto fields = windhover::fields(field("rid", &SetFlag::rid, resource_ids),
                                                     field("enabled", &SetFlag::value));
};
struct SetChecked : SetFlag {
    static constexpr auto fields = windhover::fields(field("rid", &SetFlag::rid, resource_ids),
                                                     field("checked", &SetFlag::value));
};

struct SetAccelerator {
    ResourceId rid = 0;
    std::optional<std::string> accelerator;  // none takes it away
    static constexpr auto fields =
        windhover::fields(field("rid", &SetAccelerator::rid, resource_ids),
                          field("accelerator", &SetAccelerator::accelerator));
};

struct SetIcon {
    ResourceId rid = 0;
    std::optional<ResourceId> icon;  // none takes it away
    static constexpr auto fields = windhover::fields(field("rid", &SetIcon::rid, resource_ids),
                                                     field("icon", &SetIcon::icon, resource_ids));
};

std::string a(MenuKind kind) {
    return "a " + std::string(kind_name(kind));
}

json describe(const MenuNode& node) {
    return {{"rid", node.rid}, {"id", node.id}, {"kind", kind_name(node.kind)}};
}

json describe_or_null(const Node& node) {
    return node ? describe(*node) : json(nullptr);
}

Result done() {
    return Value{json(nullptr)};
}

class MenuService final : public Service {
  public:
    MenuService(Host& host, Windows& windows, Menus& menus)
        : host_(host), windows_(windows), menus_(menus) {
        // A menu bar whose page has gone would answer clicks to no one: it goes with its page.
        host.on_page_end([this](PageId page) {
            for (const auto& label : windows_.window_labels())
                if (const auto shown = menus_.menu_bar(label); shown && shown->owner == page)
                    menus_.set_menu_bar(label, nullptr);
            if (app_menu_ && app_menu_->owner == page) app_menu_.reset();
        });
    }

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            row<NewMenu>("new", &MenuService::make),
            row<NoArguments>("create_default", &MenuService::create_default),
            row<Put>("append",
                     [](MenuService& self, const Call& call, const Put& args) {
                         return self.put(call, args.rid, args.items, std::nullopt);
                     }),
            row<Put>("prepend",
                     [](MenuService& self, const Call& call, const Put& args) {
                         return self.put(call, args.rid, args.items, 0);
                     }),
            row<Insert>("insert",
                        [](MenuService& self, const Call& call, const Insert& args) {
                            return self.put(call, args.rid, args.items, args.position);
                        }),
            row<Remove>("remove", &MenuService::remove),
            row<RemoveAt>("remove_at", &MenuService::remove_at),
            row<Rid>("items", &MenuService::items),
            row<Get>("get", &MenuService::get),
            row<Popup>("popup", &MenuService::popup),
            row<WindowMenu>("set_as_window_menu", &MenuService::set_as_window_menu),
            row<Rid>("set_as_app_menu", &MenuService::set_as_app_menu),
            row<Rid>("set_as_windows_menu_for_nsapp", &MenuService::application_wide_menu),
            row<Rid>("set_as_help_menu_for_nsapp", &MenuService::application_wide_menu),
            row<Rid>("text",
                     [](MenuService& self, const Call& call, const Rid& args) -> Result {
                         auto node = self.labelled(call, args.rid);
                         if (!node) return std::unexpected(node.error());
                         return Value{json((*node)->text)};
                     }),
            row<SetText>("set_text", &MenuService::set_text),
            row<Rid>("is_enabled",
                     [](MenuService& self, const Call& call, const Rid& args) -> Result {
                         auto node = self.labelled(call, args.rid);
                         if (!node) return std::unexpected(node.error());
                         return Value{json((*node)->enabled)};
                     }),
            row<SetEnabled>("set_enabled", &MenuService::set_enabled),
            row<Rid>("is_checked",
                     [](MenuService& self, const Call& call, const Rid& args) -> Result {
                         auto node = self.check_item(call, args.rid);
                         if (!node) return std::unexpected(node.error());
                         return Value{json((*node)->checked)};
                     }),
            row<SetChecked>("set_checked", &MenuService::set_checked),
            row<SetAccelerator>("set_accelerator", &MenuService::set_accelerator),
            row<SetIcon>("set_icon", &MenuService::set_icon),
        };
    }

  private:
    // Every menu command runs on the event loop, where the menus are shown.
    template <class Args, class F>
    Command row(std::string_view name, F handler) {
        return command<Args>(name, Runs::on_main, [this, handler](Call& call, const Args& args) {
            return std::invoke(handler, *this, call, args);
        });
    }

    Expected<Node> node(const Call& call, ResourceId id) const {
        auto found = host_.resources().get<MenuNode>(call.caller.page, id);
        if (!found) return not_found("menu or menu item " + std::to_string(id) + " in this page");
        return found;
    }

    Expected<std::vector<Node>> nodes(const Call& call, std::span<const ResourceId> ids) const {
        std::vector<Node> found;
        for (const auto id : ids) {
            auto each = node(call, id);
            if (!each) return std::unexpected(each.error());
            found.push_back(std::move(*each));
        }
        return found;
    }

    Expected<Node> keep(const Call& call, MenuNode made) {
        made.owner = call.caller.page;
        if (made.id.empty()) made.id = "item-" + std::to_string(next_id_++);
        // The node carries its own claim, as a menu keeps it after the page closes its id; an
        // icon's image carries the claim on its pixels in the same way.
        auto claim = host_.budget().reserve(call.caller.page, node_bytes(made));
        if (!claim) return std::unexpected(std::move(claim.error()));
        auto entry = host_.budget().reserve(call.caller.page, 0);
        if (!entry) return std::unexpected(std::move(entry.error()));
        made.claim = std::move(*claim);
        auto shared = std::make_shared<MenuNode>(std::move(made));
        auto rid = host_.resources().add(call.caller.page, shared, std::move(*entry));
        if (!rid) return std::unexpected(rid.error());
        shared->rid = *rid;
        return shared;
    }

    Expected<std::shared_ptr<const Image>> icon(const Call& call, ResourceId id) const {
        auto image = host_.resources().get<Image>(call.caller.page, id);
        if (!image) return not_found("image " + std::to_string(id) + " in this page");
        return image;
    }

    Result make(const Call& call, const NewMenu& args) {
        const auto& given = args.options;
        const auto& allowed = options_of(args.kind);
        for (const auto& option : options)
            if (option.given(given) &&
                std::ranges::find(allowed.options, option.name) == allowed.options.end())
                return bad_argument("option \"" + std::string(option.name) +
                                    "\" does not apply to " + a(args.kind));

        MenuNode made{.kind = args.kind};
        made.id = given.id.value_or("");
        if (args.kind == MenuKind::predefined) {
            if (!given.item) return bad_argument("missing argument \"options.item\"");
            const auto which = predefined_named(*given.item);
            if (!which) return bad_argument("unknown predefined item \"" + *given.item + "\"");
            made.predefined = *which;
            made.text = std::string(predefined_text(*which));
            made.accelerator = predefined_accelerator(*which);
        }
        if (allowed.needs_text && !given.text)
            return bad_argument("missing argument \"options.text\"");
        if (given.text) made.text = *given.text;
        made.enabled = given.enabled.value_or(true);
        made.checked = given.checked.value_or(false);
        if (given.accelerator) {
            auto accelerator = parse_accelerator(*given.accelerator);
            if (!accelerator) return std::unexpected(accelerator.error());
            made.accelerator = *accelerator;
        }
        if (given.icon) {
            auto image = icon(call, *given.icon);
            if (!image) return std::unexpected(image.error());
            made.icon = *image;
        }
        std::vector<Node> items;
        if (given.items) {
            auto listed = nodes(call, *given.items);
            if (!listed) return std::unexpected(listed.error());
            items = std::move(*listed);
        }
        auto kept = keep(call, std::move(made));
        if (!kept) return std::unexpected(kept.error());
        if (auto placed = items.empty() ? Expected<void>{} : place(*kept, 0, items); !placed) {
            host_.resources().close(call.caller.page, (*kept)->rid);
            return std::unexpected(placed.error());
        }
        return Value{describe(**kept)};
    }

    Result create_default(const Call& call, const NoArguments&) {
        std::optional<Error> failure;
        auto menu = default_menu([&](MenuNode made) -> Node {
            auto kept = keep(call, std::move(made));
            if (!kept) failure = kept.error();
            return kept ? *kept : std::make_shared<MenuNode>();
        });
        if (failure) return std::unexpected(std::move(*failure));
        // Each submenu was counted before its items went in.
        for (const auto& submenu : menu->items)
            if (auto held = submenu->claim.resize(node_bytes(*submenu)); !held)
                return std::unexpected(held.error());
        if (auto held = menu->claim.resize(node_bytes(*menu)); !held)
            return std::unexpected(held.error());
        return Value{describe(*menu)};
    }

    // Puts `items` into `menu`, its longer list counted first.
    static Expected<void> place(const Node& menu, std::size_t position,
                                std::span<const Node> items) {
        if (items.empty()) return insert_items(menu, position, items);
        const auto before = menu->claim.bytes();
        if (auto held = menu->claim.resize(before + items.size() * sizeof(Node)); !held)
            return held;
        auto inserted = insert_items(menu, position, items);
        if (!inserted) menu->claim.give_back(items.size() * sizeof(Node));
        return inserted;
    }

    Result put(const Call& call, ResourceId rid, std::span<const ResourceId> ids,
               std::optional<std::size_t> position) {
        auto menu = node(call, rid);
        if (!menu) return std::unexpected(menu.error());
        auto items = nodes(call, ids);
        if (!items) return std::unexpected(items.error());
        if (auto placed = place(*menu, position.value_or((*menu)->items.size()), *items); !placed)
            return std::unexpected(placed.error());
        menus_.refresh_menus();
        return done();
    }

    Result remove(const Call& call, const Remove& args) {
        auto menu = node(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        auto item = node(call, args.item);
        if (!item) return std::unexpected(item.error());
        if (!remove_item(**menu, **item))
            return not_found("item " + std::to_string((*item)->rid) + " in menu " +
                             std::to_string((*menu)->rid));
        (*menu)->claim.give_back(sizeof(Node));
        menus_.refresh_menus();
        return done();
    }

    Expected<Node> container(const Call& call, ResourceId rid) const {
        auto menu = node(call, rid);
        if (!menu) return menu;
        if (!holds_items(**menu)) return bad_argument(a((*menu)->kind) + " holds no items");
        return menu;
    }

    Result remove_at(const Call& call, const RemoveAt& args) {
        auto menu = container(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        const auto removed = remove_item_at(**menu, args.position);
        if (!removed) return done();
        (*menu)->claim.give_back(sizeof(Node));
        menus_.refresh_menus();
        return Value{describe(*removed)};
    }

    Result items(const Call& call, const Rid& args) {
        auto menu = container(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        json all = json::array();
        for (const auto& item : (*menu)->items) all.push_back(describe(*item));
        return Value{all};
    }

    Result get(const Call& call, const Get& args) {
        auto menu = container(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        for (const auto& item : (*menu)->items)
            if (item->id == args.id) return Value{describe(*item)};
        return done();
    }

    Result popup(const Call& call, const Popup& args) {
        auto menu = node(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        if (!holds_items(**menu))
            return bad_argument(a((*menu)->kind) + " cannot pop up; a Menu or Submenu can");
        std::optional<Position> at;
        if (args.at) at = Position{args.at->x, args.at->y};
        if (auto shown = menus_.popup_menu(args.window.value_or(call.caller.window), *menu, at);
            !shown)
            return std::unexpected(shown.error());
        return done();
    }

    Expected<Node> menu_bar(const Call& call, ResourceId rid) const {
        auto menu = node(call, rid);
        if (!menu) return menu;
        if ((*menu)->kind != MenuKind::menu)
            return bad_argument(a((*menu)->kind) + " cannot be a menu bar; a Menu can");
        return menu;
    }

    Result set_as_window_menu(const Call& call, const WindowMenu& args) {
        auto menu = menu_bar(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        const auto window = args.window.value_or(call.caller.window);
        auto previous = menus_.menu_bar(window);
        if (!menus_.set_menu_bar(window, *menu)) return no_window(window);
        return Value{describe_or_null(previous)};
    }

    // A Linux desktop has no menu bar of the application as a whole: the menu becomes the menu
    // bar of every window the application has open.
    Result set_as_app_menu(const Call& call, const Rid& args) {
        auto menu = menu_bar(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        auto previous = std::exchange(app_menu_, *menu);
        for (const auto& label : windows_.window_labels()) menus_.set_menu_bar(label, *menu);
        return Value{describe_or_null(previous)};
    }

    // A Linux desktop has no application-wide Window or Help menu to hand a submenu to: the
    // submenu stays where page script put it.
    Result application_wide_menu(const Call& call, const Rid& args) {
        auto menu = node(call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        if ((*menu)->kind != MenuKind::submenu)
            return bad_argument(a((*menu)->kind) + " is not a Submenu");
        return done();
    }

    Expected<Node> labelled(const Call& call, ResourceId rid) const {
        auto found = node(call, rid);
        if (!found) return found;
        if ((*found)->kind == MenuKind::menu) return bad_argument("a Menu has no text");
        if ((*found)->kind == MenuKind::predefined &&
            (*found)->predefined == PredefinedItem::separator)
            return bad_argument("a separator has no text");
        return found;
    }

    Expected<Node> check_item(const Call& call, ResourceId rid) const {
        auto found = node(call, rid);
        if (!found) return found;
        if ((*found)->kind != MenuKind::check)
            return bad_argument(a((*found)->kind) + " has no check mark");
        return found;
    }

    // Changes a shown menu in place: the platform shows it anew.
    template <class F>
    Result change(Expected<Node> found, F apply) {
        if (!found) return std::unexpected(found.error());
        apply(**found);
        menus_.refresh_menus();
        return done();
    }

    // A text counts against the page for as long as the menu holds it.
    Result set_text(const Call& call, const SetText& args) {
        auto found = labelled(call, args.rid);
        if (!found) return std::unexpected(found.error());
        auto& claim = (*found)->claim;
        if (auto held = claim.resize(claim.bytes() - (*found)->text.size() + args.text.size());
            !held)
            return std::unexpected(held.error());
        return change(found, [&](MenuNode& n) { n.text = args.text; });
    }

    Result set_enabled(const Call& call, const SetEnabled& args) {
        return change(labelled(call, args.rid), [&](MenuNode& n) { n.enabled = args.value; });
    }

    Result set_checked(const Call& call, const SetChecked& args) {
        return change(check_item(call, args.rid), [&](MenuNode& n) { n.checked = args.value; });
    }

    Result set_accelerator(const Call& call, const SetAccelerator& args) {
        auto found = labelled(call, args.rid);
        if (!found) return std::unexpected(found.error());
        if ((*found)->kind == MenuKind::submenu)
            return bad_argument("a Submenu has no accelerator");
        std::optional<Accelerator> accelerator;
        if (args.accelerator) {
            auto parsed = parse_accelerator(*args.accelerator);
            if (!parsed) return std::unexpected(parsed.error());
            accelerator = *parsed;
        }
        return change(found, [&](MenuNode& n) { n.accelerator = accelerator; });
    }

    Result set_icon(const Call& call, const SetIcon& args) {
        auto found = node(call, args.rid);
        if (!found) return std::unexpected(found.error());
        if ((*found)->kind != MenuKind::icon)
            return bad_argument(a((*found)->kind) + " has no icon");
        std::shared_ptr<const Image> image;
        if (args.icon) {
            auto held = icon(call, *args.icon);
            if (!held) return std::unexpected(held.error());
            image = *held;
        }
        return change(found, [&](MenuNode& n) { n.icon = image; });
    }

    Host& host_;
    Windows& windows_;
    Menus& menus_;
    std::uint64_t next_id_ = 1;
    Node app_menu_;
};

}  // namespace

ServiceFactory menu_service(Windows& windows, Menus& menus) {
    return factory<MenuService>("menu", std::ref(windows), std::ref(menus));
}

}  // namespace windhover

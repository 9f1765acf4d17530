// Menus for page script: built from items, shown as a window's menu bar or popped up, changed
// while shown. Every menu and item is a resource of the page that made it; an activated item
// reaches that page's app listeners as the "menu" event.
#include "core/menu_model.hpp"
#include "services/builtin.hpp"
#include "windhover/arguments.hpp"
#include "windhover/host.hpp"

namespace windhover {
namespace {

using nlohmann::json;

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

std::string a(MenuKind kind) {
    return "a " + std::string(kind_name(kind));
}

json describe(const MenuNode& node) {
    return {{"rid", node.rid}, {"id", node.id}, {"kind", kind_name(node.kind)}};
}

json describe_or_null(const std::shared_ptr<MenuNode>& node) {
    return node ? describe(*node) : json(nullptr);
}

std::expected<Position, std::string> point(const json& args) {
    const auto& at = args.at("at");
    if (!at.is_object() || !at.contains("x") || !at.contains("y") || !at.at("x").is_number() ||
        !at.at("y").is_number())
        return std::unexpected(std::string("argument \"at\" must be {x, y} with numbers"));
    return Position{at.at("x").get<double>(), at.at("y").get<double>()};
}

class MenuService final : public Service {
  public:
    MenuService(Windows& windows, Menus& menus) : windows_(windows), menus_(menus) {}

    [[nodiscard]] std::string_view name() const override { return "menu"; }
    [[nodiscard]] std::expected<void, std::string> initialise(Host& host,
                                                              const std::optional<json>&) override {
        host_ = &host;
        // A menu bar whose page has gone would answer clicks to no one: it goes with its page.
        host.on_page_end([this](PageId page) {
            for (const auto& label : windows_.window_labels())
                if (const auto shown = menus_.menu_bar(label); shown && shown->owner == page)
                    menus_.set_menu_bar(label, nullptr);
            if (app_menu_ && app_menu_->owner == page) app_menu_.reset();
        });
        return {};
    }

    [[nodiscard]] std::vector<Command> commands() override {
        const auto on = [this](auto member) {
            return answer([this, member](Call&& call) -> Result { return (this->*member)(call); });
        };
        return {
            command("new", Runs::on_main, {"kind", "options"}, on(&MenuService::make)),
            command("create_default", Runs::on_main, {}, on(&MenuService::create_default)),
            command("append", Runs::on_main, {"rid", "items"}, on(&MenuService::append)),
            command("prepend", Runs::on_main, {"rid", "items"}, on(&MenuService::prepend)),
            command("insert", Runs::on_main, {"rid", "items", "position"},
                    on(&MenuService::insert)),
            command("remove", Runs::on_main, {"rid", "item"}, on(&MenuService::remove)),
            command("remove_at", Runs::on_main, {"rid", "position"}, on(&MenuService::remove_at)),
            command("items", Runs::on_main, {"rid"}, on(&MenuService::items)),
            command("get", Runs::on_main, {"rid", "id"}, on(&MenuService::get)),
            command("popup", Runs::on_main, {"rid", "window", "at"}, on(&MenuService::popup)),
            command("set_as_window_menu", Runs::on_main, {"rid", "window"},
                    on(&MenuService::set_as_window_menu)),
            command("set_as_app_menu", Runs::on_main, {"rid"}, on(&MenuService::set_as_app_menu)),
            command("set_as_windows_menu_for_nsapp", Runs::on_main, {"rid"},
                    on(&MenuService::application_wide_menu)),
            command("set_as_help_menu_for_nsapp", Runs::on_main, {"rid"},
                    on(&MenuService::application_wide_menu)),
            command("text", Runs::on_main, {"rid"}, on(&MenuService::text)),
            command("set_text", Runs::on_main, {"rid", "text"}, on(&MenuService::set_text)),
            command("is_enabled", Runs::on_main, {"rid"}, on(&MenuService::is_enabled)),
            command("set_enabled", Runs::on_main, {"rid", "enabled"},
                    on(&MenuService::set_enabled)),
            command("is_checked", Runs::on_main, {"rid"}, on(&MenuService::is_checked)),
            command("set_checked", Runs::on_main, {"rid", "checked"},
                    on(&MenuService::set_checked)),
            command("set_accelerator", Runs::on_main, {"rid", "accelerator"},
                    on(&MenuService::set_accelerator)),
            command("set_icon", Runs::on_main, {"rid", "icon"}, on(&MenuService::set_icon)),
        };
    }

  private:
    using Node = std::shared_ptr<MenuNode>;

    std::expected<Node, std::string> node_at(const Call& call, std::string_view argument) const {
        auto id = args::get<ResourceId>(call.args, argument);
        if (!id) return std::unexpected(id.error());
        auto node = host_->resources().get<MenuNode>(call.caller.page, *id);
        if (!node)
            return std::unexpected("no menu or menu item " + std::to_string(*id) + " in this page");
        return node;
    }

    std::expected<Node, std::string> node_of(const Call& call) const {
        return node_at(call, "rid");
    }

    std::expected<Node, std::string> keep(const Call& call, MenuNode node) {
        node.owner = call.caller.page;
        if (node.id.empty()) node.id = "item-" + std::to_string(next_id_++);
        // The node carries its own claim, as a menu keeps it after the page closes its id; an
        // icon's image carries the claim on its pixels in the same way.
        auto claim = host_->budget().reserve(call.caller.page, node_bytes(node));
        if (!claim) return std::unexpected(std::move(claim.error()));
        auto entry = host_->budget().reserve(call.caller.page, 0);
        if (!entry) return std::unexpected(std::move(entry.error()));
        node.claim = std::move(*claim);
        auto shared = std::make_shared<MenuNode>(std::move(node));
        auto rid = host_->resources().add(call.caller.page, shared, std::move(*entry));
        if (!rid) return std::unexpected(rid.error());
        shared->rid = *rid;
        return shared;
    }

    std::expected<std::vector<Node>, std::string> item_list(const Call& call,
                                                            const json& list) const {
        if (!list.is_array())
            return std::unexpected(
                std::string("argument \"items\" must be a list of item numbers"));
        std::vector<Node> nodes;
        for (const auto& entry : list) {
            if (!entry.is_number_unsigned())
                return std::unexpected(
                    std::string("argument \"items\" must be a list of item numbers"));
            auto node = host_->resources().get<MenuNode>(call.caller.page, entry.get<ResourceId>());
            if (!node)
                return std::unexpected("no menu or menu item " + entry.dump() + " in this page");
            nodes.push_back(std::move(node));
        }
        return nodes;
    }

    Result make(const Call& call) {
        auto kind_text = args::get<std::string>(call.args, "kind");
        if (!kind_text) return std::unexpected(kind_text.error());
        const auto kind = kind_named(*kind_text);
        if (!kind)
            return std::unexpected("unknown kind \"" + *kind_text +
                                   "\"; it is one of \"Menu\", \"Submenu\", \"MenuItem\", "
                                   "\"Check\", \"Icon\", \"Predefined\"");
        const json options = call.args.contains("options") ? call.args["options"] : json::object();
        if (!options.is_object())
            return std::unexpected(std::string("argument \"options\" must be an object"));
        const auto& allowed = options_of(*kind);
        for (const auto& [key, value] : options.items())
            if (std::ranges::find(allowed.options, std::string_view(key)) == allowed.options.end())
                return std::unexpected("option \"" + key + "\" does not apply to " + a(*kind));

        MenuNode node{.kind = *kind};
        if (auto id = args::get_or<std::string>(options, "id", ""); !id)
            return std::unexpected(id.error());
        else
            node.id = *id;
        if (*kind == MenuKind::predefined) {
            auto item = args::get<std::string>(options, "item");
            if (!item) return std::unexpected(item.error());
            const auto which = predefined_named(*item);
            if (!which) return std::unexpected("unknown predefined item \"" + *item + "\"");
            node.predefined = *which;
            node.text = std::string(predefined_text(*which));
            node.accelerator = predefined_accelerator(*which);
        }
        if (allowed.needs_text || options.contains("text")) {
            auto text = args::get<std::string>(options, "text");
            if (!text) return std::unexpected(text.error());
            node.text = *text;
        }
        if (auto enabled = args::get_or<bool>(options, "enabled", true); !enabled)
            return std::unexpected(enabled.error());
        else
            node.enabled = *enabled;
        if (auto checked = args::get_or<bool>(options, "checked", false); !checked)
            return std::unexpected(checked.error());
        else
            node.checked = *checked;
        if (options.contains("accelerator") && !options["accelerator"].is_null()) {
            auto accelerator = accelerator_of(options["accelerator"]);
            if (!accelerator) return std::unexpected(accelerator.error());
            node.accelerator = *accelerator;
        }
        if (options.contains("icon") && !options["icon"].is_null()) {
            auto icon = icon_of(call, options, "icon");
            if (!icon) return std::unexpected(icon.error());
            node.icon = *icon;
        }
        std::vector<Node> items;
        if (options.contains("items")) {
            auto listed = item_list(call, options["items"]);
            if (!listed) return std::unexpected(listed.error());
            items = std::move(*listed);
        }
        auto made = keep(call, std::move(node));
        if (!made) return std::unexpected(made.error());
        if (auto placed =
                items.empty() ? std::expected<void, std::string>{} : place(*made, 0, items);
            !placed) {
            host_->resources().close(call.caller.page, (*made)->rid);
            return std::unexpected(placed.error());
        }
        return Value{describe(**made)};
    }

    std::expected<Accelerator, std::string> accelerator_of(const json& value) const {
        if (!value.is_string())
            return std::unexpected(
                std::string("argument \"accelerator\" must be a string or null"));
        return parse_accelerator(value.get<std::string>());
    }

    std::expected<std::shared_ptr<const Image>, std::string> icon_of(const Call& call,
                                                                     const json& args,
                                                                     std::string_view name) const {
        auto id = args::get<ResourceId>(args, name);
        if (!id) return std::unexpected(id.error());
        auto image = host_->resources().get<Image>(call.caller.page, *id);
        if (!image) return std::unexpected("no image " + std::to_string(*id) + " in this page");
        return image;
    }

    Result create_default(const Call& call) {
        std::string failure;
        auto menu = default_menu([&](MenuNode node) -> Node {
            auto made = keep(call, std::move(node));
            if (!made) failure = made.error();
            return made ? *made : std::make_shared<MenuNode>();
        });
        if (!failure.empty()) return std::unexpected(failure);
        // Each submenu was counted before its items went in.
        for (const auto& submenu : menu->items)
            if (auto held = submenu->claim.resize(node_bytes(*submenu)); !held)
                return std::unexpected(held.error());
        if (auto held = menu->claim.resize(node_bytes(*menu)); !held)
            return std::unexpected(held.error());
        return Value{describe(*menu)};
    }

    // Puts `items` into `menu`, its longer list counted first.
    static std::expected<void, std::string> place(const Node& menu, std::size_t position,
                                                  std::span<const Node> items) {
        if (items.empty()) return insert_items(menu, position, items);
        const auto before = menu->claim.bytes();
        if (auto held = menu->claim.resize(before + items.size() * sizeof(Node)); !held)
            return held;
        auto inserted = insert_items(menu, position, items);
        if (!inserted) menu->claim.give_back(items.size() * sizeof(Node));
        return inserted;
    }

    Result put(const Call& call, std::optional<std::size_t> position) {
        auto menu = node_of(call);
        if (!menu) return std::unexpected(menu.error());
        auto items = item_list(call, call.args.contains("items") ? call.args["items"] : json());
        if (!items) return std::unexpected(items.error());
        if (auto placed = place(*menu, position.value_or((*menu)->items.size()), *items); !placed)
            return std::unexpected(placed.error());
        menus_.refresh_menus();
        return Value{json(nullptr)};
    }

    Result append(const Call& call) { return put(call, std::nullopt); }
    Result prepend(const Call& call) { return put(call, 0); }
    Result insert(const Call& call) {
        auto position = args::get<std::size_t>(call.args, "position");
        if (!position) return std::unexpected(position.error());
        return put(call, *position);
    }

    Result remove(const Call& call) {
        auto menu = node_of(call);
        if (!menu) return std::unexpected(menu.error());
        auto item = node_at(call, "item");
        if (!item) return std::unexpected(item.error());
        if (!remove_item(**menu, **item))
            return std::unexpected("item " + std::to_string((*item)->rid) + " is not in menu " +
                                   std::to_string((*menu)->rid));
        (*menu)->claim.give_back(sizeof(Node));
        menus_.refresh_menus();
        return Value{json(nullptr)};
    }

    Result remove_at(const Call& call) {
        auto menu = node_of(call);
        if (!menu) return std::unexpected(menu.error());
        if (!holds_items(**menu)) return std::unexpected(a((*menu)->kind) + " holds no items");
        auto position = args::get<std::size_t>(call.args, "position");
        if (!position) return std::unexpected(position.error());
        const auto removed = remove_item_at(**menu, *position);
        if (!removed) return Value{json(nullptr)};
        (*menu)->claim.give_back(sizeof(Node));
        menus_.refresh_menus();
        return Value{describe(*removed)};
    }

    Result items(const Call& call) {
        auto menu = node_of(call);
        if (!menu) return std::unexpected(menu.error());
        if (!holds_items(**menu)) return std::unexpected(a((*menu)->kind) + " holds no items");
        json all = json::array();
        for (const auto& item : (*menu)->items) all.push_back(describe(*item));
        return Value{all};
    }

    Result get(const Call& call) {
        auto menu = node_of(call);
        if (!menu) return std::unexpected(menu.error());
        if (!holds_items(**menu)) return std::unexpected(a((*menu)->kind) + " holds no items");
        auto id = args::get<std::string>(call.args, "id");
        if (!id) return std::unexpected(id.error());
        for (const auto& item : (*menu)->items)
            if (item->id == *id) return Value{describe(*item)};
        return Value{json(nullptr)};
    }

    Result popup(const Call& call) {
        auto menu = node_of(call);
        if (!menu) return std::unexpected(menu.error());
        if (!holds_items(**menu))
            return std::unexpected(a((*menu)->kind) + " cannot pop up; a Menu or Submenu can");
        auto window = args::get_or<std::string>(call.args, "window", call.caller.window);
        if (!window) return std::unexpected(window.error());
        std::optional<Position> at;
        if (call.args.contains("at") && !call.args["at"].is_null()) {
            auto given = point(call.args);
            if (!given) return std::unexpected(given.error());
            at = *given;
        }
        if (auto shown = menus_.popup_menu(*window, *menu, at); !shown)
            return std::unexpected(shown.error());
        return Value{json(nullptr)};
    }

    std::expected<Node, std::string> menu_bar_of(const Call& call) const {
        auto menu = node_of(call);
        if (!menu) return menu;
        if ((*menu)->kind != MenuKind::menu)
            return std::unexpected(a((*menu)->kind) + " cannot be a menu bar; a Menu can");
        return menu;
    }

    Result set_as_window_menu(const Call& call) {
        auto menu = menu_bar_of(call);
        if (!menu) return std::unexpected(menu.error());
        auto window = args::get_or<std::string>(call.args, "window", call.caller.window);
        if (!window) return std::unexpected(window.error());
        auto previous = menus_.menu_bar(*window);
        if (!menus_.set_menu_bar(*window, *menu))
            return std::unexpected("window not found: " + *window);
        return Value{describe_or_null(previous)};
    }

    // A Linux desktop has no menu bar of the application as a whole: the menu becomes the menu
    // bar of every window the application has open.
    Result set_as_app_menu(const Call& call) {
        auto menu = menu_bar_of(call);
        if (!menu) return std::unexpected(menu.error());
        auto previous = std::exchange(app_menu_, *menu);
        for (const auto& label : windows_.window_labels()) menus_.set_menu_bar(label, *menu);
        return Value{describe_or_null(previous)};
    }

    // A Linux desktop has no application-wide Window or Help menu to hand a submenu to: the
    // submenu stays where page script put it.
    Result application_wide_menu(const Call& call) {
        auto menu = node_of(call);
        if (!menu) return std::unexpected(menu.error());
        if ((*menu)->kind != MenuKind::submenu)
            return std::unexpected(a((*menu)->kind) + " is not a Submenu");
        return Value{json(nullptr)};
    }

    std::expected<Node, std::string> labelled(const Call& call) const {
        auto node = node_of(call);
        if (!node) return node;
        if ((*node)->kind == MenuKind::menu)
            return std::unexpected(std::string("a Menu has no text"));
        if ((*node)->kind == MenuKind::predefined &&
            (*node)->predefined == PredefinedItem::separator)
            return std::unexpected(std::string("a separator has no text"));
        return node;
    }

    Result text(const Call& call) {
        auto node = labelled(call);
        if (!node) return std::unexpected(node.error());
        return Value{json((*node)->text)};
    }

    Result set_text(const Call& call) {
        auto node = labelled(call);
        if (!node) return std::unexpected(node.error());
        auto text = args::get<std::string>(call.args, "text");
        if (!text) return std::unexpected(text.error());
        auto& claim = (*node)->claim;
        if (auto held = claim.resize(claim.bytes() - (*node)->text.size() + text->size()); !held)
            return std::unexpected(held.error());
        (*node)->text = std::move(*text);
        menus_.refresh_menus();
        return Value{json(nullptr)};
    }

    Result is_enabled(const Call& call) {
        auto node = labelled(call);
        if (!node) return std::unexpected(node.error());
        return Value{json((*node)->enabled)};
    }

    Result set_enabled(const Call& call) {
        auto node = labelled(call);
        if (!node) return std::unexpected(node.error());
        auto enabled = args::get<bool>(call.args, "enabled");
        if (!enabled) return std::unexpected(enabled.error());
        (*node)->enabled = *enabled;
        menus_.refresh_menus();
        return Value{json(nullptr)};
    }

    std::expected<Node, std::string> check_item(const Call& call) const {
        auto node = node_of(call);
        if (!node) return node;
        if ((*node)->kind != MenuKind::check)
            return std::unexpected(a((*node)->kind) + " has no check mark");
        return node;
    }

    Result is_checked(const Call& call) {
        auto node = check_item(call);
        if (!node) return std::unexpected(node.error());
        return Value{json((*node)->checked)};
    }

    Result set_checked(const Call& call) {
        auto node = check_item(call);
        if (!node) return std::unexpected(node.error());
        auto checked = args::get<bool>(call.args, "checked");
        if (!checked) return std::unexpected(checked.error());
        (*node)->checked = *checked;
        menus_.refresh_menus();
        return Value{json(nullptr)};
    }

    Result set_accelerator(const Call& call) {
        auto node = labelled(call);
        if (!node) return std::unexpected(node.error());
        if ((*node)->kind == MenuKind::submenu)
            return std::unexpected(std::string("a Submenu has no accelerator"));
        const auto it = call.args.find("accelerator");
        if (it == call.args.end())
            return std::unexpected(std::string("missing argument \"accelerator\""));
        if (it->is_null()) {
            (*node)->accelerator.reset();
        } else {
            auto accelerator = accelerator_of(*it);
            if (!accelerator) return std::unexpected(accelerator.error());
            (*node)->accelerator = *accelerator;
        }
        menus_.refresh_menus();
        return Value{json(nullptr)};
    }

    Result set_icon(const Call& call) {
        auto node = node_of(call);
        if (!node) return std::unexpected(node.error());
        if ((*node)->kind != MenuKind::icon)
            return std::unexpected(a((*node)->kind) + " has no icon");
        const auto it = call.args.find("icon");
        if (it == call.args.end()) return std::unexpected(std::string("missing argument \"icon\""));
        if (it->is_null()) {
            (*node)->icon.reset();
        } else {
            auto icon = icon_of(call, call.args, "icon");
            if (!icon) return std::unexpected(icon.error());
            (*node)->icon = *icon;
        }
        menus_.refresh_menus();
        return Value{json(nullptr)};
    }

    Windows& windows_;
    Menus& menus_;
    Host* host_ = nullptr;
    std::uint64_t next_id_ = 1;
    Node app_menu_;
};

}  // namespace

std::unique_ptr<Service> make_menu_service(Windows& windows, Menus& menus) {
    return std::make_unique<MenuService>(windows, menus);
}

}  // namespace windhover

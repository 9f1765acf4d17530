// The predefined menu items as every platform runs them: which item does what, in which window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/menu_model.hpp"
#include "core/predefined_items.hpp"
#include "core/window_label.hpp"

namespace windhover {
namespace {

// Writes down what it was asked to do, as "<what> <window>".
class Recorder final : public PredefinedActions {
  public:
    std::vector<std::string> done;

    void edit(std::string_view label, PredefinedItem item) override {
        done.push_back("edit " + std::string(predefined_name(item)) + " " + std::string(label));
    }
    void minimize(std::string_view label) override { note("minimize", label); }
    void toggle_maximize(std::string_view label) override { note("maximize", label); }
    void toggle_fullscreen(std::string_view label) override { note("fullscreen", label); }
    void close(std::string_view label) override { note("close", label); }
    void quit() override { done.push_back("quit"); }

  private:
    void note(const char* what, std::string_view label) {
        done.push_back(what + std::string(" ") + std::string(label));
    }
};

TEST(PredefinedItems, EachItemDoesItsOneThingInTheMenusWindow) {
    struct Case {
        PredefinedItem item;
        std::vector<std::string> done;
    };
    const Case cases[] = {
        {PredefinedItem::separator, {}},
        {PredefinedItem::undo, {"edit Undo w"}},
        {PredefinedItem::redo, {"edit Redo w"}},
        {PredefinedItem::cut, {"edit Cut w"}},
        {PredefinedItem::copy, {"edit Copy w"}},
        {PredefinedItem::paste, {"edit Paste w"}},
        {PredefinedItem::select_all, {"edit SelectAll w"}},
        {PredefinedItem::minimize, {"minimize w"}},
        {PredefinedItem::maximize, {"maximize w"}},
        {PredefinedItem::fullscreen, {"fullscreen w"}},
        {PredefinedItem::close_window, {"close w"}},
        {PredefinedItem::quit, {"quit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(predefined_name(c.item));
        Recorder recorder;
        run_predefined(recorder, "w", c.item);
        EXPECT_EQ(recorder.done, c.done);
    }
}

TEST(WindowLabel, ASecondWindowWithALabelInUseIsRefused) {
    const std::vector<std::string> open{"main", "second"};
    EXPECT_TRUE(label_is_free(open, "third"));
    EXPECT_TRUE(label_is_free({}, "main"));
    EXPECT_TRUE(label_is_free(open, "Main")) << "labels are matched exactly";
    const auto taken = label_is_free(open, "second");
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, ErrorKind::refused);
}

}  // namespace
}  // namespace windhover

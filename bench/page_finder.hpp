// Finds the HUD page on a picture of the screen, whichever display system took it: the
// watchers for X and for Wayland look for the same pixels. A screen is anything with width(),
// height() and at(x, y) giving an Rgb.
#pragma once

#include <cstdlib>
#include <optional>

namespace page_finder {

// The Start button is about 230 px wide at the window's default size and 170 px at its smallest;
// its top padding gives 14 clean rows of gradient above the label.
constexpr int button_min_run = 120;
constexpr int button_min_rows = 8;

struct Rgb {
    int r, g, b;
};

struct Point {
    int x, y;
};

// The Start button's fill, a diagonal gradient from #06b6d4 to #0284c7.
inline bool is_button_fill(Rgb c) {
    return c.r <= 16 && c.g >= 120 && c.g <= 195 && c.b >= 185 && c.b <= 222;
}

// The teleprompter text's gold, #e5a93c.
inline bool is_gold(Rgb c) {
    return std::abs(c.r - 0xe5) <= 10 && std::abs(c.g - 0xa9) <= 10 && std::abs(c.b - 0x3c) <= 12;
}

// The Start button: a block of rows, each with a long run of its gradient, lined up.
template <typename Screen>
std::optional<Point> find_start_button(const Screen& screen) {
    int streak = 0;
    int run_begin = 0, run_end = 0;
    for (int y = 0; y < screen.height(); ++y) {
        int best_begin = 0, best_end = 0;
        for (int x = 0; x < screen.width();) {
            if (!is_button_fill(screen.at(x, y))) {
                ++x;
                continue;
            }
            const int begin = x;
            while (x < screen.width() && is_button_fill(screen.at(x, y))) ++x;
            if (x - begin > best_end - best_begin) {
                best_begin = begin;
                best_end = x;
            }
        }
        const bool long_run = best_end - best_begin >= button_min_run;
        const bool lined_up = streak > 0 && best_begin < run_end && run_begin < best_end;
        streak = !long_run ? 0 : lined_up ? streak + 1 : 1;
        run_begin = best_begin;
        run_end = best_end;
        if (streak == button_min_rows) return Point{(run_begin + run_end) / 2, y - streak / 2};
    }
    return std::nullopt;
}

// The highest screen row showing teleprompter text.
template <typename Screen>
std::optional<int> top_of_text(const Screen& screen) {
    for (int y = 0; y < screen.height(); ++y) {
        int gold = 0;
        for (int x = 0; x < screen.width(); ++x) gold += is_gold(screen.at(x, y));
        if (gold >= 3) return y;
    }
    return std::nullopt;
}

}  // namespace page_finder

#include "core/renderer_restarts.hpp"

namespace windhover {

RendererVerdict RendererRestarts::died() {
    if (stopped_) return RendererVerdict::none;
    const auto now = now_();
    // A death a full minute old or older no longer counts.
    while (!deaths_.empty() && now - deaths_.front() >= window) deaths_.pop_front();
    deaths_.push_back(now);
    if (deaths_.size() < deaths_that_stop) return RendererVerdict::reload;
    stopped_ = true;
    deaths_.clear();
    return RendererVerdict::stop;
}

std::string reload_note(std::string_view reason) {
    return "The page was reloaded because its web process ended (" + std::string(reason) + ").";
}

const std::string_view stopped_page_html = R"html(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>This page stopped working</title>
<style>
  html, body { margin: 0; height: 100%; background: #ffffff; color: #1d232c;
               font: 16px/1.5 system-ui, sans-serif; }
  main { max-width: 36em; padding: 4em 2em; margin: 0 auto; }
  h1 { font-size: 1.5em; font-weight: 600; }
</style></head>
<body><main>
  <h1>This page stopped working</h1>
  <p>The process that showed it ended three times within a minute, so it is not started again.
     Close the window and open the application again to go on.</p>
</main></body></html>
)html";

}  // namespace windhover

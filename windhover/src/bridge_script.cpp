#include "bridge_script.hpp"

namespace windhover {
namespace {

// Takes its own references to everything it uses before any page script runs, so a page that
// later replaces JSON or fetch cannot read the key or bend the transport. A call resolves with
// the command's value, or an ArrayBuffer for bytes; it rejects with the error text.
constexpr std::string_view script_before_key = R"js((() => {
  const key = ")js";

constexpr std::string_view script_after_key = R"js(";
  const handler = window.webkit.messageHandlers.windhover;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify, parse = JSON.parse, request = window.fetch.bind(window);
  const origin = window.location.origin;
  async function redeem(token) {
    const response = await request(origin + "/__windhover/fetch/" + token);
    if (!response.ok) throw "the reply's bytes are gone";
    return response.arrayBuffer();
  }
  async function invoke(cmd, args = {}) {
    const reply = parse(await post(stringify({ key, cmd, args })));
    if ("err" in reply) throw reply.err;
    if ("bytes" in reply) return redeem(reply.bytes);
    return reply.ok;
  }
  Object.defineProperty(window, "__WINDHOVER_INTERNALS__", {
    value: Object.freeze({ invoke }),
    writable: false, configurable: false, enumerable: false,
  });
})();)js";

}  // namespace

std::string bridge_script(std::string_view key) {
    std::string script;
    script.reserve(script_before_key.size() + key.size() + script_after_key.size());
    script.append(script_before_key).append(key).append(script_after_key);
    return script;
}

}  // namespace windhover

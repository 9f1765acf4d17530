#include "platform/win32/webview/page_script.hpp"

#include <nlohmann/json.hpp>

#include "core/surface_script.hpp"
#include "platform/win32/webview/messages.hpp"

namespace windhover::win32::webview {
namespace {

// Everything page script could replace later is taken here, before it runs. Messages are built
// as text from strings and numbers, so no `toJSON` on a prototype can run or change them.
constexpr std::string_view transport_head = R"js((function (ownOrigin, argsLimit, bodyLimit) {
  "use strict";
  if (window !== window.top || location.origin !== ownOrigin) return;
  const view = window.chrome && window.chrome.webview;
  if (!view) return;
  const post = view.postMessage.bind(view), listen = view.addEventListener.bind(view);
  const release = typeof view.releaseBuffer === "function" ? view.releaseBuffer.bind(view) : null;
  const quote = JSON.stringify, parse = JSON.parse, create = Object.create;
  const isView = ArrayBuffer.isView, Bytes = Uint8Array, Buffer = ArrayBuffer;
  const fromCode = String.fromCharCode, toBase64 = btoa, fromBase64 = atob;
  const codeAt = Function.prototype.call.bind(String.prototype.charCodeAt);
  const warn = console.warn.bind(console), random = crypto.getRandomValues.bind(crypto);

  const seed = new Bytes(32);
  random(seed);
  let key = "";
  for (let i = 0; i < seed.length; i++) key += (seed[i] < 16 ? "0" : "") + seed[i].toString(16);
  const waiting = create(null), callbacks = create(null);
  let lastCall = 0, lastCallback = 0;

  function encodeBody(body) {
    if (body === undefined || body === null) return "null";
    let bytes;
    if (body instanceof Buffer) bytes = new Bytes(body);
    else if (isView(body)) bytes = new Bytes(body.buffer, body.byteOffset, body.byteLength);
    else throw "the body must be an ArrayBuffer or a typed array";
    if (bytes.length > bodyLimit) throw "bridge message too large";
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      binary += fromCode.apply(null, bytes.subarray(i, i + 0x8000));
    return quote(toBase64(binary));
  }

  function send(cmd, args, body, resolve, reject) {
    let encodedBody;
    try {
      encodedBody = encodeBody(body);
    } catch (error) {
      reject(error);
      return;
    }
    const id = ++lastCall;
    waiting[id] = { resolve, reject };
    post('{"kind":"call","key":' + quote(key) + ',"id":' + id + ',"cmd":' + quote(cmd) +
         ',"args":' + quote(args) + ',"body":' + encodedBody + "}");
  }

  function register(callback) {
    if (typeof callback !== "function") throw "callback needs a function";
    callbacks[++lastCallback] = callback;
    return lastCallback;
  }

  function unregister(id) {
    delete callbacks[id];
  }

  function bytesOf(base64) {
    const binary = fromBase64(base64), bytes = new Bytes(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = codeAt(binary, i);
    return bytes.buffer;
  }

  listen("message", function (event) {
    let message;
    try {
      message = parse(event.data);
    } catch (error) {
      return;
    }
    if (message === null || typeof message !== "object") return;
    if (message.kind === "console") return warn(message.text);
    if (message.kind === "callback") {
      const callback = callbacks[message.id];
      if (callback) callback(message.payload);
      return;
    }
    const call = waiting[message.id];
    if (!call) return;
    delete waiting[message.id];
    if (message.kind === "value") call.resolve(message.value);
    else if (message.kind === "bytes") call.resolve(bytesOf(message.base64));
    else if (message.kind === "error") call.reject(message.message);
    else call.reject("the shell answered in a form this page does not know");
  });

  // A byte answer in one of the runtime's shared buffers: the page gets that memory itself as
  // the ArrayBuffer, no copy made. One no call waits for is let go at once.
  listen("sharedbufferreceived", function (event) {
    const data = event.additionalData;
    if (data === null || typeof data !== "object" || data.kind !== "bytes") return;
    const call = waiting[data.id];
    if (!call) {
      if (release) release(event.getBuffer());
      return;
    }
    delete waiting[data.id];
    call.resolve(event.getBuffer());
  });

  post('{"kind":"page","key":' + quote(key) + "}");
  // A page shown again from the back/forward cache still holds this key, which the shell let go
  // when the page was left, and the runtime need not announce its return as a new document: it
  // is loaded anew instead, as it would be without that cache.
  window.addEventListener("pageshow", function (event) {
    if (event.persisted) location.reload();
  });
  ()js";

constexpr std::string_view transport_tail = R"js()(send, register, unregister, argsLimit);
}))js";

}  // namespace

std::string page_script(std::string_view own_origin, std::string_view services) {
    const std::string origin = nlohmann::json(std::string(own_origin)).dump();
    std::string script = std::string(transport_head) + std::string(bridge::surface_script) +
                         std::string(transport_tail) + "(" + origin + ", " +
                         std::to_string(max_args_bytes) + ", " + std::to_string(max_body_bytes) +
                         ");";
    if (!services.empty())
        script += "\n;if (window === window.top && location.origin === " + origin + ") {\n" +
                  std::string(services) + "\n}";
    return script;
}

}  // namespace windhover::win32::webview

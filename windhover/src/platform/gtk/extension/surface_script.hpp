#pragma once
// What page script of the app's own top frame sees of the bridge: the frozen object
// `__WINDHOVER_INTERNALS__`. Evaluated when the frame's global object is made, before any page
// script has run, so it takes the engine's own functions while nothing is hooked yet.
//
// The arguments' JSON text is built from own data properties only, with the functions taken here:
// no `toJSON`, no getter and nothing on a prototype runs while a call is built. The key of the
// page is not in here at all: the native side adds it.

#include <string_view>

namespace windhover::gtk::extension {

inline constexpr std::string_view surface_script =
    R"js((function (native_send, native_register, native_unregister, limit) {
  "use strict";
  // The native functions turn their `this` into an object; called plainly in strict code it is
  // undefined, and the failed conversion builds and throws away an error (with a native stack
  // trace) on every call. Bound now to an object of their own, they never see undefined.
  const bind = Function.prototype.call.bind(Function.prototype.bind), holder = Object.freeze({});
  const send = bind(native_send, holder), register = bind(native_register, holder);
  const unregister = bind(native_unregister, holder);
  const keys = Object.keys, describe = Object.getOwnPropertyDescriptor, own = Object.hasOwn;
  const isArray = Array.isArray, quote = JSON.stringify, finite = Number.isFinite;
  const freeze = Object.freeze, define = Object.defineProperty, PromiseOf = Promise;
  // Bound now, so a later change to String.prototype or Function.prototype.call changes nothing.
  const wellFormed = Function.prototype.call.bind(String.prototype.isWellFormed);
  const tooLarge = "bridge message too large", tooDeep = "bridge message nested too deeply";

  function encode(args) {
    let size = 0;
    function piece(text) {
      size += text.length;
      if (size > limit) throw tooLarge;
      return text;
    }
    function data(holder, name) {
      const property = describe(holder, name);
      if (property === undefined) return undefined;
      if (!own(property, "value")) throw "the arguments hold a getter at \"" + name + "\"";
      return property.value;
    }
    function text(value, depth) {
      if (value === null) return piece("null");
      switch (typeof value) {
        case "boolean": return piece(value ? "true" : "false");
        case "number": return piece(finite(value) ? "" + value : "null");
        case "string":
          if (value.length > limit) throw tooLarge;
          return piece(quote(value));
        case "bigint": throw "the arguments hold a BigInt";
        case "object": break;
        default: return undefined;
      }
      if (depth >= 64) throw tooDeep;
      if (isArray(value)) {
        const length = data(value, "length");
        let out = piece("[");
        for (let i = 0; i < length; i++) {
          const item = text(data(value, "" + i), depth + 1);
          out += (i ? piece(",") : "") + (item === undefined ? piece("null") : item);
        }
        return out + piece("]");
      }
      const names = keys(value);
      let out = piece("{"), first = true;
      for (let i = 0; i < names.length; i++) {
        const item = text(data(value, names[i]), depth + 1);
        if (item === undefined) continue;
        out += (first ? "" : piece(",")) + piece(quote(names[i])) + piece(":") + item;
        first = false;
      }
      return out + piece("}");
    }
    if (args === undefined || args === null) return "{}";
    if (typeof args !== "object" || isArray(args)) throw "the arguments must be an object";
    return text(args, 0);
  }

  function invoke(cmd, args, body) {
    return new PromiseOf((resolve, reject) => {
      let encoded;
      try {
        if (typeof cmd !== "string") throw "the command name must be a string";
        // A lone surrogate has no UTF-8 form: the name would reach the shell cut short.
        if (!wellFormed(cmd)) throw "the command name is not valid Unicode text (a lone surrogate)";
        encoded = encode(args);
      } catch (error) {
        reject(error);
        return;
      }
      // No body goes as false: the engine hands a native function its arguments as objects,
      // and its failed conversion of undefined or null costs more than the rest of the call.
      send(cmd, encoded, body === undefined || body === null ? false : body, resolve, reject);
    });
  }

  define(globalThis, "__WINDHOVER_INTERNALS__", {
    value: freeze({ invoke, callback: register, uncallback: unregister }),
    writable: false, configurable: false, enumerable: false,
  });
}))js";

}  // namespace windhover::gtk::extension

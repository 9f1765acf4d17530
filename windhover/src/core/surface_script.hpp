#pragma once
// What page script of the app's own top frame sees of the bridge, on every platform: the frozen
// object `__WINDHOVER_INTERNALS__`. Evaluated when the frame's global object is made, before any
// page script has run, so it takes the engine's own functions while nothing is hooked yet. Each
// platform's transport calls it with its own `send`, `register` and `unregister`.
//
// The arguments' JSON text is built from own data properties only, with the functions taken here:
// no `toJSON`, no getter and nothing on a prototype runs while a call is built. The key of the
// page is not in here at all: the transport adds it, out of page script's reach.

#include <string_view>

namespace windhover::bridge {

inline constexpr std::string_view surface_script =
    R"js((function (send, register, unregister, limit) {
  "use strict";
  const keys = Object.keys, describe = Object.getOwnPropertyDescriptor, own = Object.hasOwn;
  const isArray = Array.isArray, quote = JSON.stringify, finite = Number.isFinite;
  const freeze = Object.freeze, define = Object.defineProperty, PromiseOf = Promise;
  const codeAt = Function.prototype.call.bind(String.prototype.charCodeAt);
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

  // A lone surrogate has no UTF-8 form: a name holding one would reach the shell cut short or
  // mangled, and could name another command than the one asked for.
  function wellFormed(text) {
    for (let i = 0; i < text.length; i++) {
      const unit = codeAt(text, i);
      if (unit >= 0xdc00 && unit <= 0xdfff) return false;
      if (unit >= 0xd800 && unit <= 0xdbff) {
        const next = codeAt(text, i + 1);
        if (!(next >= 0xdc00 && next <= 0xdfff)) return false;
        i++;
      }
    }
    return true;
  }

  function invoke(cmd, args, body) {
    return new PromiseOf((resolve, reject) => {
      let encoded;
      try {
        if (typeof cmd !== "string") throw "the command name must be a string";
        if (!wellFormed(cmd)) throw "the command name is not valid Unicode text (a lone surrogate)";
        encoded = encode(args);
      } catch (error) {
        reject(error);
        return;
      }
      send(cmd, encoded, body, resolve, reject);
    });
  }

  define(globalThis, "__WINDHOVER_INTERNALS__", {
    value: freeze({ invoke, callback: register, uncallback: unregister }),
    writable: false, configurable: false, enumerable: false,
  });
}))js";

}  // namespace windhover::bridge

#pragma once
// What went wrong, as a value: a kind that code can act on and a message for people. The bridge
// turns an error into the text the page sees at its edge, so a handler says what happened and
// never how it reads on the page.

#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace windhover {

enum class ErrorKind {
    bad_argument,  // the call's arguments (or a service's settings) are not what it takes
    refused,       // not allowed: the capability set, the file scope, a closed page
    not_found,     // no such window, resource, file or command
    limit,         // past what the shell holds for a page, or what a command accepts
    platform,      // the system or the web engine failed at something it was asked
    internal,      // a fault of the shell's own
};

struct Error {
    ErrorKind kind = ErrorKind::internal;
    std::string message;

    friend bool operator==(const Error&, const Error&) = default;
};

// Errors are made through these, so every message of a kind reads alike.
[[nodiscard]] inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
    return std::unexpected(Error{kind, std::move(message)});
}
[[nodiscard]] inline std::unexpected<Error> bad_argument(std::string message) {
    return fail(ErrorKind::bad_argument, std::move(message));
}
[[nodiscard]] inline std::unexpected<Error> refused(std::string message) {
    return fail(ErrorKind::refused, std::move(message));
}
// `what` names the thing looked for: `window "main"` reads `no window "main"`. (The bridge's
// own "plugin <name> not found" tells a page the shell serves no such thing at all.)
[[nodiscard]] inline std::unexpected<Error> not_found(std::string_view what) {
    return fail(ErrorKind::not_found, "no " + std::string(what));
}
[[nodiscard]] inline std::unexpected<Error> over_limit(std::string message) {
    return fail(ErrorKind::limit, std::move(message));
}
[[nodiscard]] inline std::unexpected<Error> platform_error(std::string message) {
    return fail(ErrorKind::platform, std::move(message));
}
[[nodiscard]] inline std::unexpected<Error> internal_error(std::string message) {
    return fail(ErrorKind::internal, std::move(message));
}

// `what` quoted as the messages quote names: window "main".
[[nodiscard]] inline std::string quoted(std::string_view kind, std::string_view name) {
    return std::string(kind) + " \"" + std::string(name) + "\"";
}

// The kind's name, as logs and tests spell it: "bad argument", "refused", ...
[[nodiscard]] std::string_view kind_name(ErrorKind kind);

// "<kind>: <message>", for logs and test failures.
std::ostream& operator<<(std::ostream& out, const Error& error);

// Adds what was being done to the message: "service fs: " + message.
[[nodiscard]] inline Error in(std::string_view context, Error error) {
    error.message = std::string(context) + ": " + error.message;
    return error;
}

template <class T>
using Expected = std::expected<T, Error>;

// What a layer that reports in text (the system's own, the web engine's) answered, its failure
// taken as one of `kind`.
template <class T>
[[nodiscard]] Expected<T> with_kind(ErrorKind kind, std::expected<T, std::string> result) {
    if (!result) return fail(kind, std::move(result.error()));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*result);
}

}  // namespace windhover

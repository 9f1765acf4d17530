#include "core/error_text.hpp"

#include <array>
#include <ostream>
#include <utility>

namespace windhover {
namespace {

struct KindText {
    ErrorKind kind;
    std::string_view name;
    // Put before the message on the page. The refusals the capability set and the file scope
    // make are read by pages as they stand, so only a fault of the shell's own is marked.
    std::string_view prefix;
};

constexpr std::array kind_texts{
    KindText{ErrorKind::bad_argument, "bad argument", ""},
    KindText{ErrorKind::refused, "refused", ""},
    KindText{ErrorKind::not_found, "not found", ""},
    KindText{ErrorKind::limit, "limit", ""},
    KindText{ErrorKind::platform, "platform", ""},
    KindText{ErrorKind::internal, "internal", "internal error: "},
};

const KindText& text_of(ErrorKind kind) {
    for (const auto& entry : kind_texts)
        if (entry.kind == kind) return entry;
    return kind_texts.back();
}

}  // namespace

std::string_view kind_name(ErrorKind kind) {
    return text_of(kind).name;
}

std::ostream& operator<<(std::ostream& out, const Error& error) {
    return out << kind_name(error.kind) << ": " << error.message;
}

std::string page_text(const Error& error) {
    return std::string(text_of(error.kind).prefix) + error.message;
}

}  // namespace windhover

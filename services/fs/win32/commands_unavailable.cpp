// The Windows build has the service, its commands and their permission checks, but not yet
// the file access below them: opening strictly beneath a scope directory needs a Windows form
// of its own (handle-relative opens that refuse reparse points), which is tracked as its own
// piece of work. Until then every command says so plainly instead of touching the disk.
#include "fs/commands.hpp"

namespace windhover::fs {
namespace {

Result unavailable(const Call& call) {
    return std::unexpected("plugin:fs|" + call.command +
                           " is not available in the Windows build yet");
}

}  // namespace

Result make_directory(Host&, const Call& call) {
    return unavailable(call);
}
Result read_directory(Host&, const Call& call) {
    return unavailable(call);
}
Result path_exists(Host&, const Call& call) {
    return unavailable(call);
}
Result read_file(Host&, const Call& call) {
    return unavailable(call);
}
Result read_text_file(Host&, const Call& call) {
    return unavailable(call);
}
Result open_lines(Host&, const Call& call) {
    return unavailable(call);
}
Result next_line(Host&, const Call& call) {
    return unavailable(call);
}

}  // namespace windhover::fs

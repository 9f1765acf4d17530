// Whatever a page posts, decoding it answers a request or an error and never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/bridge_protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    if (auto request = windhover::bridge::decode_request(message)) {
        (void)windhover::bridge::split_command(request->command);
        (void)windhover::bridge::encode_value(request->args);
    }
    return 0;
}

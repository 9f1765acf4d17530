#include "platform/gtk/extension/mapped_buffer.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace windhover::gtk::extension {
namespace {

using ValuePtr = GObjectPtr<JSCValue>;

// A WebAssembly memory comes in pages of 64 KiB, and holds at most 65536 of them.
constexpr std::size_t reserve_page = std::size_t{64} << 10;
constexpr std::size_t max_reserve_pages = std::size_t{1} << 16;

// Made in the page's world before its script runs: the constructor and the `buffer` getter as
// they are then, and a descriptor with no prototype, so nothing the page later puts on
// Object.prototype (a `shared` flag) changes the memory made.
constexpr std::string_view reserve_script = R"js((() => {
  "use strict";
  const wasm = globalThis.WebAssembly;
  const Memory = wasm && wasm.Memory;
  if (typeof Memory !== "function") return undefined;
  const getter = Object.getOwnPropertyDescriptor(Memory.prototype, "buffer").get;
  const buffer = Function.prototype.call.bind(getter), Bytes = Uint8Array;
  return (pages) => new Bytes(buffer(new Memory({ __proto__: null, initial: pages, maximum: pages })));
})())js";

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// The mapping under one ArrayBuffer, and the reserved memory it lies in. The engine lets go of
// the ArrayBuffer while it sweeps its heap, where no script value may be touched: the mapping is
// replaced by zeroed memory at once, and the reserved memory is let go of once the engine is idle.
struct Lease {
    void* address;
    std::size_t length;
    ValuePtr reserved;
    std::function<void()> gone;
};

gboolean let_go(gpointer data) {
    const std::unique_ptr<Lease> lease(static_cast<Lease*>(data));
    lease->reserved = {};
    if (lease->gone) lease->gone();
    return G_SOURCE_REMOVE;
}

// Lays plain zeroed memory over the mapping, which drops the file's pages from this process.
// Should that fail (no memory for the page tables), the mapping stays, still private, and the
// reserved memory is kept for good rather than handed back holding the file.
bool clear(void* address, std::size_t length) {
    return ::mmap(address, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                  -1, 0) != MAP_FAILED;
}

void released(gpointer data) {
    auto lease = std::unique_ptr<Lease>(static_cast<Lease*>(data));
    if (!clear(lease->address, lease->length)) {
        g_object_ref(lease->reserved.get());  // kept for good
        return;
    }
    g_idle_add(&let_go, lease.release());
}

}  // namespace

std::optional<PageReserve> PageReserve::in(JSCContext* context) {
    auto reserve = ValuePtr::adopt(jsc_context_evaluate(
        context, reserve_script.data(), static_cast<gssize>(reserve_script.size())));
    jsc_context_clear_exception(context);
    if (!reserve || !jsc_value_is_function(reserve.get())) return std::nullopt;
    return PageReserve(std::move(reserve));
}

std::expected<GObjectPtr<JSCValue>, std::string> PageReserve::map(
    JSCContext* context, int fd, std::size_t size, std::function<void()> gone) const {
    const auto page = page_size();
    const auto length = (size + page - 1) / page * page;
    const auto pages = (length + reserve_page - 1) / reserve_page;
    if (size == 0 || pages > max_reserve_pages)
        return std::unexpected(std::string("no mapping for this size"));
    auto reserved = ValuePtr::adopt(jsc_value_function_call(
        reserve_.get(), G_TYPE_DOUBLE, static_cast<double>(pages), G_TYPE_NONE));
    jsc_context_clear_exception(context);
    if (!reserved || !jsc_value_is_typed_array(reserved.get()))
        return std::unexpected(std::string("no reserved memory"));
    gsize reserved_size = 0;
    void* address = jsc_value_typed_array_get_data(reserved.get(), &reserved_size);
    if (!address || reserved_size < length || reinterpret_cast<std::uintptr_t>(address) % page != 0)
        return std::unexpected(std::string("the reserved memory does not fit"));

    // Private: page script may write to its buffer, and each page it writes becomes its own
    // copy; the file, and whatever else maps it, never sees the write.
    if (::mmap(address, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) ==
        MAP_FAILED) {
        if (!clear(address, length)) g_object_ref(reserved.get());  // kept for good
        return std::unexpected(std::string("cannot map the bytes"));
    }
    auto lease =
        std::make_unique<Lease>(Lease{address, length, std::move(reserved), std::move(gone)});
    // The engine lets go of the lease through `released` whenever it lets go of the buffer, made
    // or not.
    auto buffer = ValuePtr::adopt(
        jsc_value_new_array_buffer(context, address, size, &released, lease.release()));
    jsc_context_clear_exception(context);
    if (!buffer || !jsc_value_is_array_buffer(buffer.get()))
        return std::unexpected(std::string("no memory for the bytes"));
    return buffer;
}

}  // namespace windhover::gtk::extension

#pragma once
// One instance of the app per profile: two processes on one web-view data folder would each keep
// their own page storage, and the next start would find only one of them. The first instance
// holds a lock on a file in that folder for its life (the kernel lets go of it however the
// process ends) and listens on a socket beside it; a later start finds the lock taken, asks the
// running instance to bring its windows to the front, and ends. A restarted instance waits for
// the one that started it to let go instead.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace windhover::gtk {

class ProfileLock {
  public:
    virtual ~ProfileLock() = default;
};

// The profile whose state lies in `folder`: held by this process (a lock to keep), or nothing
// when another instance holds it and has been asked to present itself. `present` is called on
// the main loop when a later start of the same user asks. An error when the lock itself cannot
// be had (the folder cannot be made); the caller decides whether to run without it.
[[nodiscard]] std::expected<std::unique_ptr<ProfileLock>, std::string> claim_profile(
    const std::filesystem::path& folder, std::function<void()> present);

}  // namespace windhover::gtk

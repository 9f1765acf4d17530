#pragma once
// One instance of the app per profile: two processes on one web-view data folder would each keep
// their own page storage, and the next start would find only one of them. The first instance
// owns a named mutex of the session, named for the profile's folder, for its life (the system
// lets go of it however the process ends), and a message-only window of the same name; a later
// start finds the mutex taken, asks that window to bring the instance's windows to the front,
// and ends. A restarted instance waits for the one that started it to let go instead.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace windhover::win32 {

class ProfileLock {
  public:
    virtual ~ProfileLock() = default;
};

// The profile whose state lies in `folder`: owned by this process (a lock to keep, let go on the
// thread that took it), or nothing when another instance owns it and has been asked to present
// itself. `present` is called on this thread's message loop when a later start asks.
[[nodiscard]] std::expected<std::unique_ptr<ProfileLock>, std::string> claim_profile(
    const std::filesystem::path& folder, std::function<void()> present);

}  // namespace windhover::win32

#pragma once
// The access-control list page script is held to. Built once from the resolved capability
// tables compiled into the executable; read-only afterwards, so any thread may ask it.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "windhover/error.hpp"
#include "windhover/glob.hpp"
#include "windhover/page.hpp"

namespace windhover {

struct CapabilityData;  // the generated constant tables (capability_data.hpp)

// Where a call comes from, as the native side saw it: never taken from the message.
enum class Origin { local, remote };

struct Caller {
    std::string window{};   // label of the calling window
    std::string webview{};  // label of the calling web view
    Origin origin = Origin::local;
    std::string url{};      // the calling frame's address
    PageId page = no_page;  // the page load the call came from
};

struct Grant {
    Origin origin = Origin::local;
    std::optional<Glob> remote_url{};  // for a remote grant, the addresses it covers
    std::vector<Glob> windows{};
    std::vector<Glob> webviews{};
    std::optional<std::uint64_t> scope{};  // key into the command scope table
    // How the capability came to grant it ("<capability>: <set> > ... > <permission>"),
    // borrowed from the constant tables; for audits, never part of a decision.
    std::string_view granted_by{};
};

struct Scope {
    std::vector<nlohmann::json> allow{};
    std::vector<nlohmann::json> deny{};
};

// The refusal of a call the capability set does not grant: "Command <name> not allowed by ACL".
[[nodiscard]] std::unexpected<Error> not_allowed(std::string_view command);

class Authority {
  public:
    Authority() = default;

    // Compiles every grant's label patterns; a pattern that does not compile is an error. The
    // command names are borrowed from `data`, constant tables that outlive the Authority.
    [[nodiscard]] static Expected<Authority> build(const CapabilityData& data);

    // The grants under `command` (a full "plugin:<service>|<command>" name) that match the
    // caller, or the refusal text "Command <name> not allowed by ACL".
    [[nodiscard]] Expected<std::vector<const Grant*>> authorize_call(std::string_view command,
                                                                     const Caller& caller) const;

    [[nodiscard]] const Scope* service_scope(std::string_view service) const;
    [[nodiscard]] const Scope* command_scope(std::uint64_t key) const;

    // The constant tables this was built from, the permission catalogue among them; nothing for
    // an Authority that was never built.
    [[nodiscard]] const CapabilityData* source() const { return data_; }

    // The command the shell itself needs to deliver byte replies; never refused.
    static constexpr std::string_view channel_fetch = "plugin:__windhover|fetch";

  private:
    // The compiled tables, built once and then only read: copies of an Authority share them.
    struct Tables;
    std::shared_ptr<const Tables> tables_;
    const CapabilityData* data_ = nullptr;  // the catalogue, kept for inspection
};

}  // namespace windhover

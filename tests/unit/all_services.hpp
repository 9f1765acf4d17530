#pragma once
// Every service the app runs, the shell's own and its four, made as the shell makes them: for
// tests that hold references and tables to what the services serve. Listing their commands asks
// the platform nothing.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/event_bus.hpp"
#include "dialog/dialog.hpp"
#include "fs/fs.hpp"
#include "process/process.hpp"
#include "service_test_host.hpp"
#include "services/builtin.hpp"
#include "unused_platform.hpp"
#include "updater/updater.hpp"

namespace windhover::testing {

struct AllServices {
    AllServices() {
        auto factories = builtin_services(platform, bus);
        for (auto made : {dialog::make(), fs::make(), process::make(), updater::make()})
            factories.push_back(std::move(made));
        for (const auto& factory : factories)
            services.emplace_back(factory.name, make(factory, host));
    }

    UnusedPlatform platform;
    TestHost host;
    PageBudget budget;
    EventBus bus{budget, [](PageId, std::uint64_t, CallBack) { return false; }};
    std::vector<std::pair<std::string, std::unique_ptr<Service>>> services;  // name, service
};

}  // namespace windhover::testing

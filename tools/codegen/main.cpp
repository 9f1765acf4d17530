// The build step: reads the application's files and writes its context as constant C++ data.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli.hpp"
#include "config_document.hpp"
#include "context_source.hpp"
#include "output_file.hpp"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "windhover-codegen: %s\n", message.c_str());
    return 1;
}

int run(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto options = codegen::parse_arguments(arguments);
    if (!options) return fail(options.error());
    if (options->help) {
        std::fputs(codegen::usage().c_str(), stdout);
        return 0;
    }
    if (options->config_keys) {
        std::fputs(codegen::config_key_document().c_str(), stdout);
        return 0;
    }
    const auto source = codegen::generate_context_source(*options);
    if (!source) return fail(source.error());
    const auto written = codegen::write_if_changed(options->output, *source);
    if (!written) return fail(written.error());
    if (!options->header.empty()) {
        const auto declared =
            codegen::write_if_changed(options->header, codegen::generate_context_header(*options));
        if (!declared) return fail(declared.error());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A library fault surfacing as an exception still ends the build with a message.
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

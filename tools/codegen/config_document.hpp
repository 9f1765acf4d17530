#pragma once
// The reference of the configuration's keys, written from the tables the build step reads the
// file by (the schema, the package keys, what each target honours), so it cannot drift from
// them. `windhover-codegen --config-keys` prints it; windhover/docs/configuration-keys.md is it.

#include <string>

namespace codegen {

[[nodiscard]] std::string config_key_document();

}  // namespace codegen

#include <windhover/builder.hpp>

#include "context.hpp"
#include "dialog/dialog.hpp"
#include "fs/fs.hpp"
#include "process/process.hpp"
#include "run.hpp"
#include "updater/updater.hpp"

int main() {
    kestrava::run(windhover::Builder{}
                      .service(windhover::dialog::make())
                      .service(windhover::fs::make())
                      .service(windhover::updater::make())
                      .service(windhover::process::make()),
                  &kestrava::build_context);
}

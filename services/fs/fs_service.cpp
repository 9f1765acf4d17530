#include "fs.hpp"

#include "commands.hpp"

namespace windhover::fs {
namespace {

class FsService final : public Service {
  public:
    explicit FsService(Host& host) : host_(host) {
        host.on_page_end([this](PageId page) { quota_.forget(page); });
    }

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command<MakeDirectory>("mkdir", Runs::on_worker,
                                   [this](Call& call, const MakeDirectory& args) {
                                       return make_directory(host_, call, args, quota_);
                                   }),
            row<PathArgs>("read_dir", &read_directory),
            row<PathArgs>("read_file", &read_file),
            row<PathArgs>("read_text_file", &read_text_file),
            row<PathArgs>("read_text_file_lines", &open_lines),
            row<NextLine>("read_text_file_lines_next", &next_line),
            row<PathArgs>("exists", &path_exists),
        };
    }

  private:
    // Every fs command blocks on the disk: they all run on the shell's workers.
    template <class Args>
    Command row(std::string_view name, Result (*handler)(Host&, const Call&, const Args&)) {
        return command<Args>(name, Runs::on_worker, [this, handler](Call& call, const Args& args) {
            return handler(host_, call, args);
        });
    }

    Host& host_;
    DirectoryQuota quota_;  // the folders each page has made
};

}  // namespace

ServiceFactory make() {
    return factory<FsService>("fs");
}

}  // namespace windhover::fs

// Images for page script: made from RGBA bytes, decoded from an image file's bytes or from a
// file within the file-system scope; kept in the resource table of the page that made them.
// Bytes travel raw both ways: in as the call's body, out as an ArrayBuffer.
#include "core/counted.hpp"
#include "core/image.hpp"
#include "services/builtin.hpp"
#include "windhover/arguments.hpp"
#include "windhover/host.hpp"
#include "windhover/scoped_files.hpp"

namespace windhover {
namespace {

using nlohmann::json;

class ImageService final : public Service {
  public:
    explicit ImageService(ImageDecoder& decoder) : decoder_(decoder) {}

    [[nodiscard]] std::string_view name() const override { return "image"; }
    [[nodiscard]] std::expected<void, std::string> initialise(Host& host,
                                                              const std::optional<json>&) override {
        host_ = &host;
        return {};
    }

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command("new", Runs::on_worker, {"width", "height"},
                    answer([this](Call&& call) -> Result {
                        auto width = args::get<std::uint64_t>(call.args, "width");
                        if (!width) return std::unexpected(width.error());
                        auto height = args::get<std::uint64_t>(call.args, "height");
                        if (!height) return std::unexpected(height.error());
                        return keep(call, make_image(std::move(call.body), *width, *height));
                    })),
            command("from_bytes", Runs::on_worker, {}, answer([this](Call&& call) -> Result {
                        if (call.body.empty())
                            return std::unexpected(std::string(
                                "no image bytes: send the file's bytes as the call's body"));
                        return keep(call, decoder_.decode(call.body, call.stop));
                    })),
            command("from_path", Runs::on_worker, {"path"}, answer([this](Call&& call) -> Result {
                        // Read by the shell's scoped file access, as the fs service's "read_file"
                        // reads: the same path check against the fs scope, the same opening, the
                        // same limit.
                        auto path = files::resolve_path(*host_, call);
                        if (!path) return std::unexpected(std::move(path.error()));
                        auto bytes = files::read_file(*host_, *path, call.stop);
                        if (!bytes) return std::unexpected(std::move(bytes.error()));
                        auto image = decoder_.decode(bytes->data(), call.stop);
                        if (!image) return std::unexpected(path->shown() + ": " + image.error());
                        return keep(call, std::move(image));
                    })),
            command("rgba", Runs::on_worker, {"rid"}, answer([this](Call&& call) -> Result {
                        auto image = find(call);
                        if (!image) return std::unexpected(image.error());
                        return Value{(*image)->rgba};
                    })),
            command(
                "size", Runs::on_main, {"rid"}, answer([this](Call&& call) -> Result {
                    auto image = find(call);
                    if (!image) return std::unexpected(image.error());
                    return Value{json{{"width", (*image)->width}, {"height", (*image)->height}}};
                })),
        };
    }

  private:
    // The image counts against the page by its pixels, under the call's claim: the pixels of a
    // new image are the call's body, which that claim counted already. The claim goes with the
    // image, wherever the page puts it, and the page's id only holds it.
    Result keep(Call& call, std::expected<Image, std::string> image) {
        if (!image) return std::unexpected(image.error());
        auto claim = std::move(call.claim);
        if (auto held = claim.resize(sizeof(Image) + image->rgba.size()); !held)
            return std::unexpected(held.error());
        auto entry = host_->budget().reserve(call.caller.page, 0);
        if (!entry) return std::unexpected(std::move(entry.error()));
        auto id = host_->resources().add(
            call.caller.page, counted(std::move(*image), std::move(claim)), std::move(*entry));
        if (!id) return std::unexpected(id.error());
        return Value{json(*id)};
    }

    std::expected<std::shared_ptr<const Image>, std::string> find(const Call& call) const {
        auto id = args::get<ResourceId>(call.args, "rid");
        if (!id) return std::unexpected(id.error());
        auto image = host_->resources().get<Image>(call.caller.page, *id);
        if (!image) return std::unexpected("no image " + std::to_string(*id) + " in this page");
        return image;
    }

    ImageDecoder& decoder_;
    Host* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_image_service(ImageDecoder& decoder) {
    return std::make_unique<ImageService>(decoder);
}

}  // namespace windhover

// Images for page script: made from RGBA bytes, decoded from an image file's bytes or from a
// file within the file-system scope; kept in the resource table of the page that made them.
// Bytes travel raw both ways: in as the call's body, out as an ArrayBuffer.
#include "core/counted.hpp"
#include "core/image.hpp"
#include "services/builtin.hpp"
#include "windhover/host.hpp"
#include "windhover/scoped_files.hpp"

namespace windhover {
namespace {

using nlohmann::json;

struct NewImage {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    static constexpr auto fields =
        windhover::fields(field("width", &NewImage::width), field("height", &NewImage::height));
};

struct FromPath {
    std::string path;
    static constexpr auto fields = windhover::fields(field("path", &FromPath::path));
};

struct ImageId {
    ResourceId rid = 0;
    static constexpr auto fields = windhover::fields(field("rid", &ImageId::rid, resource_ids));
};

class ImageService final : public Service {
  public:
    ImageService(Host& host, ImageDecoder& decoder) : host_(host), decoder_(decoder) {}

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command<NewImage>("new", Runs::on_worker,
                              [this](Call& call, const NewImage& args) {
                                  return keep(call, make_image(std::move(call.body), args.width,
                                                               args.height));
                              }),
            command<NoArguments>("from_bytes", Runs::on_worker,
                                 [this](Call& call, const NoArguments&) -> Result {
                                     if (call.body.empty())
                                         return bad_argument(
                                             "no image bytes: send the file's bytes as the call's "
                                             "body");
                                     return keep(call, decoder_.decode(call.body, call.stop));
                                 }),
            command<FromPath>("from_path", Runs::on_worker,
                              [this](Call& call, const FromPath& args) -> Result {
                                  // Read by the shell's scoped file access, as the fs service's
                                  // "read_file" reads: the same path check against the fs scope,
                                  // the same opening, the same limit.
                                  auto path = files::resolve_path(host_, call, args.path);
                                  if (!path) return std::unexpected(std::move(path.error()));
                                  auto bytes = files::read_file(host_, *path, call.stop);
                                  if (!bytes) return std::unexpected(std::move(bytes.error()));
                                  auto image = decoder_.decode(bytes->data(), call.stop);
                                  if (!image)
                                      return std::unexpected(in(path->shown(), image.error()));
                                  return keep(call, std::move(image));
                              }),
            command<ImageId>("rgba", Runs::on_worker,
                             [this](Call& call, const ImageId& args) -> Result {
                                 auto image = find(call, args);
                                 if (!image) return std::unexpected(image.error());
                                 return Value{(*image)->rgba};
                             }),
            command<ImageId>(
                "size", Runs::on_main,
                [this](Call& call, const ImageId& args) -> Result {
                    auto image = find(call, args);
                    if (!image) return std::unexpected(image.error());
                    return Value{json{{"width", (*image)->width}, {"height", (*image)->height}}};
                }),
        };
    }

  private:
    // The image counts against the page by its pixels, under the call's claim: the pixels of a
    // new image are the call's body, which that claim counted already. The claim goes with the
    // image, wherever the page puts it, and the page's id only holds it.
    Result keep(Call& call, Expected<Image> image) {
        if (!image) return std::unexpected(image.error());
        auto claim = std::move(call.claim);
        if (auto held = claim.resize(sizeof(Image) + image->rgba.size()); !held)
            return std::unexpected(held.error());
        auto entry = host_.budget().reserve(call.caller.page, 0);
        if (!entry) return std::unexpected(std::move(entry.error()));
        auto id = host_.resources().add(
            call.caller.page, counted(std::move(*image), std::move(claim)), std::move(*entry));
        if (!id) return std::unexpected(id.error());
        return Value{json(*id)};
    }

    Expected<std::shared_ptr<const Image>> find(const Call& call, const ImageId& args) const {
        auto image = host_.resources().get<Image>(call.caller.page, args.rid);
        if (!image) return not_found("image " + std::to_string(args.rid) + " in this page");
        return image;
    }

    Host& host_;
    ImageDecoder& decoder_;
};

}  // namespace

ServiceFactory image_service(ImageDecoder& decoder) {
    return factory<ImageService>("image", std::ref(decoder));
}

}  // namespace windhover

// netcheck disc-info IMAGE: what the installer finds in a disc image, or why it refuses it.
#include <string>
#include <vector>

#include "install/disc_image.h"
#include "tools/netcheck/command.h"

namespace {

int DiscInfo(const std::vector<std::string>& args) {
  if (args.size() != 1) return netcheck::UsageError("disc-info");
  std::string error;
  std::optional<install::DiscImage> image = install::ReadDiscImage(args[0], &error);
  if (!image) {
    netcheck::Say(error);
    return netcheck::kFailed;
  }
  netcheck::Say("title " + install::TitleText(image->contents.title));
  netcheck::Say("expected title " + install::TitleText(install::ExpectedTitleId()));
  for (const install::DiscFile& f : image->contents.files) {
    netcheck::Say(f.name + " " + std::to_string(f.offset) + " " + std::to_string(f.size));
  }
  return netcheck::kOk;
}

netcheck::Register reg({"disc-info", "IMAGE", DiscInfo});

}  // namespace

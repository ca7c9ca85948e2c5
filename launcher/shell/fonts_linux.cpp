/*
 * Finds font files through fontconfig and passes them to AddFontSizes. LoadFonts tries the
 * families in order and takes both faces from the first one whose regular face exists, so families
 * are not mixed. If fontconfig does not start, both names stay empty and the built-in font is
 * used.
 */
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <string>

#include "launcher/launcher.h"
#include "launcher/shell/shell_parts.h"
#include "platform/files.h"

namespace launcher {
namespace {

// The file of the family's regular or bold face; empty when fontconfig only has a substitute.
std::string FontFile(const char* family, bool bold) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  // Fontconfig answers with the nearest font it has, not necessarily the one asked for, hence the
  // checks on the result below.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* found_family = nullptr;
  FcChar8* found_file = nullptr;
  int weight = 0;
  // The family must match apart from case, and the weight must be on the requested side of bold: a
  // regular face returned for a bold request is refused, as is black or heavier.
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &found_family) == FcResultMatch &&
      FcPatternGetString(match, FC_FILE, 0, &found_file) == FcResultMatch &&
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
      strcasecmp(reinterpret_cast<const char*>(found_family), family) == 0 &&
      (weight >= FC_WEIGHT_BOLD) == bold && weight < FC_WEIGHT_BLACK) {
    // The string belongs to match, so it is copied before match is destroyed.
    file = reinterpret_cast<const char*>(found_file);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return platform::FileExists(file) ? file : std::string();
}

}  // namespace

void LoadFonts(Launcher* launcher) {
  std::string regular, bold;
  if (FcInit()) {
    for (const char* family : {"Segoe UI", "DejaVu Sans"}) {
      regular = FontFile(family, false);
      if (regular.empty()) continue;
      bold = FontFile(family, true);
      break;
    }
  }
  AddFontSizes(launcher, regular, bold);
}

}  // namespace launcher

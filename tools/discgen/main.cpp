// discgen: writes a test disc image in the Xbox 360 layout the installer reads.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "install/disc_image.h"
#include "tools/discgen/disc_writer.h"

namespace {

const char kUsage[] =
    "usage: discgen OUT [options]\n"
    "  --base N            partition base (decimal or 0x...)\n"
    "  --title HEX         title in default.xex (default: the one this build expects)\n"
    "  --size NAME=BYTES   size of a file; a name not among the game files is added\n"
    "  --omit NAME         leave a file out\n"
    "  --rename OLD=NEW    list a file under another name (for example in upper case)\n"
    "  --in-dir NAME       put every file into sub-directory NAME instead of the top level\n"
    "  --xex tiny|no-info  a 10-byte default.xex, or one without execution information\n"
    "  --root-size N       root table size written in the volume descriptor\n"
    "  --truncate N        cut the image after N bytes\n"
    "  --cyclic            leaf entries point back into the table\n"
    "  --sparse            leave file data as holes\n";

// Radix 0 lets strtoull choose by prefix: "0x10" is 16, and a leading 0 means octal, so "010" is
// 8. Text left over after the number makes it fail.
bool ParseNumber(const std::string& text, uint64_t* out, int radix = 0) {
  if (text.empty()) return false;
  char* end = nullptr;
  *out = std::strtoull(text.c_str(), &end, radix);
  return *end == '\0';
}

bool SplitPair(const std::string& text, std::string* name, std::string* value) {
  size_t eq = text.find('=');
  // Splits at the first '=', so "a=b=c" gives "a" and "b=c". The value may be empty, the name may
  // not.
  if (eq == std::string::npos || eq == 0) return false;
  *name = text.substr(0, eq);
  *value = text.substr(eq + 1);
  return true;
}

// The pointer is into files and holds only until that vector grows or loses elements.
discgen::FileRecipe* Find(std::vector<discgen::FileRecipe>& files, const std::string& name) {
  for (auto& f : files) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The output path has to come first; anything starting with '-' in its place is taken for a
  // misplaced option.
  if (argc < 2 || argv[1][0] == '-') return Usage();
  const std::string out = argv[1];
  discgen::ImageRecipe recipe;
  // Held in 64 bits so that the range check on --title can see a value too wide for 32.
  uint64_t title = install::ExpectedTitleId();
  std::string xex_kind, sub_directory;
  // Edits to the file list are only collected while parsing, because the list is built from the
  // final title. Where --title stands among the options therefore doesn't matter.
  std::vector<std::pair<std::string, uint64_t>> sizes;
  std::vector<std::string> omitted;
  std::vector<std::pair<std::string, std::string>> renames;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    const bool has_value = i + 1 < argc;
    const std::string value = has_value ? argv[i + 1] : "";
    uint64_t number = 0;
    std::string a, b;
    if (option == "--cyclic") {
      recipe.cyclic = true;
      continue;
    }
    if (option == "--sparse") {
      recipe.sparse = true;
      continue;
    }
    // Every option from here on takes a value. Flags are handled above, so one of them may be the
    // last argument.
    if (!has_value) return Usage();
    ++i;
    // The value is parsed within the condition, so a known option with a bad value matches no
    // branch and ends in Usage like an unknown one.
    if (option == "--base" && ParseNumber(value, &number)) {
      recipe.base = number;
    } else if (option == "--title" && ParseNumber(value, &title, 16) && title <= 0xFFFFFFFF) {
    } else if (option == "--size" && SplitPair(value, &a, &b) && ParseNumber(b, &number)) {
      sizes.emplace_back(a, number);
    } else if (option == "--omit") {
      omitted.push_back(value);
    } else if (option == "--rename" && SplitPair(value, &a, &b)) {
      renames.emplace_back(a, b);
    } else if (option == "--in-dir") {
      sub_directory = value;
    } else if (option == "--xex" && (value == "tiny" || value == "no-info")) {
      xex_kind = value;
    } else if (option == "--root-size" && ParseNumber(value, &number) && number <= 0xFFFFFFFF) {
      recipe.root_size = static_cast<uint32_t>(number);
    } else if (option == "--truncate" && ParseNumber(value, &number)) {
      recipe.truncate_at = number;
    } else {
      return Usage();
    }
  }

  std::vector<discgen::FileRecipe> files = discgen::GameFiles(static_cast<uint32_t>(title));
  if (xex_kind == "tiny") {
    // GameFiles lists default.xex first, so index 0 holds until the edits below. Only size
    // shrinks; the writer then cuts the header content to 10 bytes.
    files[0].size = 10;
  } else if (xex_kind == "no-info") {
    discgen::XexRecipe xex;
    xex.title = static_cast<uint32_t>(title);
    xex.execution_info = false;
    // The size stays 4096, with the pattern filling the rest after the shorter header.
    files[0].content = discgen::XexHeader(xex);
  }
  // The order is sizes, omissions, renames, so --size and --omit go by the names before renaming.
  // A file added by --size can still be omitted or renamed.
  for (const auto& [name, size] : sizes) {
    if (discgen::FileRecipe* f = Find(files, name)) {
      f->size = size;
    } else {
      files.emplace_back(name, size);
    }
  }
  for (const auto& name : omitted) {
    std::erase_if(files, [&](const discgen::FileRecipe& f) { return f.name == name; });
  }
  for (const auto& [from, to] : renames) {
    // A name that isn't in the list is passed over silently. Renames run in the order given, so a
    // later one can pick up an earlier one's new name.
    if (discgen::FileRecipe* f = Find(files, from)) f->name = to;
  }
  if (sub_directory.empty()) {
    recipe.files = std::move(files);
  } else {
    recipe.files.push_back(discgen::FileRecipe::Directory(sub_directory, std::move(files)));
  }

  std::vector<discgen::WrittenFile> written;
  std::string error;
  if (!discgen::WriteDiscImage(out, recipe, &written, &error)) {
    std::fprintf(stderr, "discgen: %s\n", error.c_str());
    return 1;
  }
  // With --in-dir no file is at the top level, so this list is empty and nothing is printed.
  for (const auto& f : written) {
    std::printf("%s %llu %llu\n", f.name.c_str(), static_cast<unsigned long long>(f.offset),
                static_cast<unsigned long long>(f.size));
  }
  return 0;
}

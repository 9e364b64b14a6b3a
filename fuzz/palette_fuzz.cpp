// Fuzzes the palette reader (ui/palette.h): the input's first byte says how
// the palette files are there in the current folder (the process's own
// temporary one): colours.pal and mono.pal each a file that holds the rest
// of the input, missing, a folder, or not named at all (an empty path), and
// whether the displays read them as an installed pair (the monochrome one
// mono.pal) or both colours.pal. The palette is read as the screen starts on
// a colour and on a monochrome display; it must be the file's
// first 13 bytes (those a short file lacks 0), or the built-in palette of
// the display when there is no file to read. Then every colour code, plain
// and reversed, must give its entry's attribute (0 beyond the palette), and
// a framed window with a shadow is drawn in it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/text_window.h"

using namespace tolvar;

namespace {

// How a palette file is there: the first byte's two bits for each.
enum class Presence { file = 0, missing = 1, folder = 2, unnamed = 3 };
constexpr std::uint8_t kInstalledPair = 0x10;

Presence presenceOf(std::uint8_t bits) { return static_cast<Presence>(bits & 3); }

void place(const char* name, Presence presence, std::string_view bytes) {
  std::error_code ignored;
  std::filesystem::remove_all(name, ignored);
  if (presence == Presence::file) fuzz::writeRealFile(name, bytes);
  if (presence == Presence::folder) std::filesystem::create_directory(name, ignored);
}

std::array<std::uint8_t, kPaletteSize> expected(Presence presence, bool mono, std::string_view bytes) {
  if (presence != Presence::file) return builtInPalette(mono);
  std::array<std::uint8_t, kPaletteSize> entries{};
  for (std::size_t i = 0; i < entries.size() && i < bytes.size(); ++i)
    entries[i] = static_cast<std::uint8_t>(bytes[i]);
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::processFolder();
  fuzz::FuzzInput input(data, size);
  const std::uint8_t options = input.byte();
  const std::string_view bytes = input.rest();
  const Presence colour = presenceOf(options);
  const bool installed = (options & kInstalledPair) != 0;
  const Presence mono = installed ? presenceOf(options >> 2) : colour;
  place(kPaletteFileName, colour, bytes);
  if (installed) place(kMonoPaletteFileName, mono, bytes);
  const std::string colourPath = colour == Presence::unnamed ? "" : kPaletteFileName;
  const std::string monoPath = !installed                  ? colourPath
                               : mono == Presence::unnamed ? ""
                                                           : kMonoPaletteFileName;
  setPaletteFiles(colourPath, monoPath);
  for (const bool monochrome : {false, true}) {
    fuzz::KeyFeedDisplay display({}, {kKeyEsc});
    display.setMonochrome(monochrome);
    const fuzz::ToolkitScope toolkit(display);
    initScreen();
    TextWindow window(kColourMessage, Rect{5, 10, 30, 8}, {.framed = true, .show = true, .shadow = true});
    const auto entries = expected(monochrome ? mono : colour, monochrome, bytes);
    if (palette() != entries) fuzz::reportFault("the palette is not what its file holds");
    for (int code = 0; code < 128; ++code) {
      const std::uint8_t entry = code < kPaletteSize ? entries[static_cast<std::size_t>(code)] : 0;
      const auto reversed = static_cast<std::uint8_t>(entry >> 4 | (entry & 0x07) << 4);
      if (attributeOf(static_cast<std::uint8_t>(code)) != entry)
        fuzz::reportFault("a colour code does not give its entry");
      if (attributeOf(static_cast<std::uint8_t>(code | kColourReversed)) !=
          (code < kPaletteSize ? reversed : 0))
        fuzz::reportFault("a reversed colour code does not give its entry reversed");
    }
    window.writeString("colours");
    refreshScreen();
  }
  setPaletteFiles(kPaletteFileName, kPaletteFileName);
  return 0;
}

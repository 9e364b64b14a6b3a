// The 13-entry palette: loaded from colours.pal or built in, and the
// translation of colour codes to PC attributes.
#include "ui/palette.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "ui/screen.h"

namespace tolvar {

namespace {

std::array<std::uint8_t, kPaletteSize>& entries() {
  static std::array<std::uint8_t, kPaletteSize> p{};
  return p;
}

constexpr std::array<std::uint8_t, kPaletteSize> kColourPalette = {0x1F, 0x1F, 0x4F, 0x1F, 0x1F, 0x71, 0x4F,
                                                                   0x4F, 0x1F, 0x1E, 0x1F, 0x1F, 0x1F};
// Monochrome: white on black, the selected pick-list item and entry 5
// reversed, and highlighted words intense (shown bold) so that they stand out.
constexpr std::array<std::uint8_t, kPaletteSize> kMonoPalette = {0x07, 0x07, 0x70, 0x07, 0x07, 0x70, 0x07,
                                                                 0x07, 0x07, 0x0F, 0x07, 0x07, 0x07};

// The palette files for a colour display [0] and a monochrome one [1].
std::array<std::string, 2>& fileNames() {
  static std::array<std::string, 2> names{kPaletteFileName, kPaletteFileName};
  return names;
}

// Reads up to kPaletteSize bytes of the palette file at path into `out`. False when
// the file does not open or cannot be read at all (a folder, for instance).
bool readPaletteFile(const std::string& path, std::array<std::uint8_t, kPaletteSize>& out) {
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<std::uint8_t, kPaletteSize> bytes{};
  std::size_t have = 0;
  bool ok = true;
  while (have < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok) return false;
  out = bytes;
  return true;
}

}  // namespace

void setPaletteFiles(std::string colour, std::string monochrome) {
  fileNames() = {std::move(colour), std::move(monochrome)};
}

const std::string& paletteFile(bool monochrome) { return fileNames()[monochrome ? 1 : 0]; }

void loadPalette() {
  std::array<std::uint8_t, kPaletteSize> fromFile{};
  if (readPaletteFile(paletteFile(monochromeDisplay()), fromFile)) {
    entries() = fromFile;
  } else {
    entries() = builtInPalette(monochromeDisplay());
  }
}

std::uint8_t attributeOf(std::uint8_t code) {
  int index = code & 0x7F;
  if (index >= kPaletteSize) return 0;
  std::uint8_t entry = entries()[index];
  if ((code & kColourReversed) == 0) return entry;
  return static_cast<std::uint8_t>((entry >> 4) | ((entry & 0x07) << 4));
}

void putColouredChar(int row, int column, std::uint8_t code, std::uint8_t character) {
  putCell(row, column, makeCell(character, attributeOf(code)));
}

const std::array<std::uint8_t, kPaletteSize>& palette() { return entries(); }

const std::array<std::uint8_t, kPaletteSize>& builtInPalette(bool monochrome) {
  return monochrome ? kMonoPalette : kColourPalette;
}

void resetPalette() { entries().fill(0); }

}  // namespace tolvar

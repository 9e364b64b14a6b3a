// Fuzzes the palette reader (ui/palette.h): the input is colours.pal, read
// from the current folder (the process's own temporary one) as the first
// window opens, then used for every colour code, plain and reversed, and for
// a framed window with a shadow on a colour and on a monochrome display.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/text_window.h"

using namespace tolvar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::processFolder();
  fuzz::writeRealFile(kPaletteFileName, std::string_view(reinterpret_cast<const char*>(data), size));
  for (const bool mono : {false, true}) {
    fuzz::KeyFeedDisplay display({}, {kKeyEsc});
    display.setMonochrome(mono);
    const fuzz::ToolkitScope toolkit(display);
    initScreen();
    for (int code = 0; code < 256; ++code) (void)attributeOf(static_cast<std::uint8_t>(code));
    TextWindow window(kColourMessage, Rect{5, 10, 30, 8}, {.framed = true, .show = true, .shadow = true});
    window.writeString("colours");
    refreshScreen();
  }
  return 0;
}

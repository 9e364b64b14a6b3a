// Message box, yes/no question, text prompt and file-name prompt, and the
// help hook the prompt calls on F1.
#include "ui/dialogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/text_window.h"
#include "ui/ui_internal.h"

namespace tolvar {

namespace {

// Longest message that fits with " : Press any key" and the frame on one row.
constexpr std::size_t kMaxMessageLength = 62;
constexpr int kBoxHeight = 3;

HelpHandler& helpHandler() {
  static HelpHandler h;
  return h;
}

}  // namespace

void setHelpHandler(HelpHandler handler) { helpHandler() = std::move(handler); }

void showHelp(const char* topic) {
  if (helpHandler()) helpHandler()(topic);
}

void resetHelpHandler() { helpHandler() = nullptr; }

void messageBox(std::string_view text) {
  text = text.substr(0, kMaxMessageLength);
  int width = static_cast<int>(text.size()) + 18;
  TextWindow box(kColourMessage, kBoxTopRow, (79 - width) / 2, width, kBoxHeight, true, true, 1);
  pushCursor(true);
  box.writeString(text);
  box.writeString(" : Press any key");
  getKey();
  popCursor();
}

bool askYesNo(std::string_view question) {
  int width = static_cast<int>(question.size()) + 12;
  TextWindow box(kColourMessage, kBoxTopRow, (79 - width) / 2, width, kBoxHeight, true, true, 1);
  pushCursor(false);
  box.writeString(question);
  box.writeString(" : (y/n)?");
  bool yes = false;
  for (;;) {
    std::uint8_t scan = scanCode(getKey());
    if (scan == scanCodeOf('y') || scan == scanCodeOf('n')) {
      yes = scan == scanCodeOf('y');
      break;
    }
  }
  popCursor();
  return yes;
}

bool inputLine(KeySource& keys, std::string_view caption, char* buffer, int size,
               const char* helpTopic) {
  if (size < 1) return false;
  int captionLength = static_cast<int>(caption.size());
  int width = captionLength + size + 4;
  TextWindow box(kColourPrompt, kBoxTopRow, (80 - width) / 2, width, kBoxHeight, true, true, 1);
  if (helpTopic != nullptr) {
    box.setTitle("F1=Help", kTitleBottomRight);
    box.paintWindow();
  }
  int length = static_cast<int>(strnlen(buffer, static_cast<std::size_t>(size - 1)));
  buffer[length] = '\0';
  int fieldStart = captionLength + 2;
  box.writeString(caption);
  box.writeChar(' ');
  box.writeChar(0x10);
  box.writeString(std::string_view(buffer, static_cast<std::size_t>(length)));
  box.setWindowCursor(0, fieldStart + size - 1);
  box.writeChar(0x11);
  pushCursor(false);
  box.setWindowCursor(0, fieldStart + length);
  for (;;) {
    Key key = keys.nextKey();
    if (charCode(key) == charCode(kKeyEnter)) {
      popCursor();
      return true;
    }
    std::uint8_t scan = scanCode(key);
    if (scan == kScanEsc) {
      popCursor();
      return false;
    }
    if (scan == kScanBackspace) {
      if (length > 0) {
        box.moveWindowCursor(0, -1);
        box.writeChar(' ');
        box.moveWindowCursor(0, -1);
        buffer[--length] = '\0';
      }
      continue;
    }
    if (scan == kScanF1) {
      showHelp(helpTopic);
      box.setWindowCursor(0, fieldStart + length);
      // F1 has no character code, so it adds nothing.
    }
    std::uint8_t character = charCode(key);
    if (character != 0 && length < size - 1) {
      box.writeChar(character);
      buffer[length++] = static_cast<char>(character);
      buffer[length] = '\0';
    }
  }
}

bool askFileName(KeySource& keys, std::string_view caption, std::string_view extension,
                 char* name) {
  char local[kFileNameBufferSize];
  std::strncpy(local, name, sizeof local - 1);
  local[sizeof local - 1] = '\0';
  for (;;) {
    if (!inputLine(keys, caption, local, kFileNameFieldSize, nullptr)) return false;
    if (char* dot = std::strchr(local, '.')) *dot = '\0';
    std::size_t length = std::strlen(local);
    std::size_t room = sizeof local - 1 - length;
    std::size_t take = extension.size() < room ? extension.size() : room;
    std::memcpy(local + length, extension.data(), take);
    local[length + take] = '\0';
    int fd = ::open(local, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    if (!askYesNo("File does not exist, create")) continue;
    fd = ::open(local, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
    } else {
      messageBox("Unable to open file");
    }
    break;
  }
  std::memcpy(name, local, std::strlen(local) + 1);
  return true;
}

}  // namespace tolvar

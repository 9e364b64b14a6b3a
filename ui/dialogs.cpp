// Message box, yes/no question, text prompt and file-name prompt, and the
// help hook the prompt calls on F1.
#include "ui/dialogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
// Character codes below this one, and kDeleteCharacter, are control codes.
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDeleteCharacter = 0x7F;

// Control codes (Ctrl-letters, Tab, the bytes of escape sequences, DEL) are
// never text; code 0 (function and cursor keys) counts as one too.
bool isControlCharacter(std::uint8_t character) {
  return character < kFirstPrintable || character == kDeleteCharacter;
}

// The installed help viewer and the key source the one-argument showHelp
// hands it.
struct HelpHook {
  HelpHandler handler;
  KeySource* defaultKeys = nullptr;
};

HelpHook& helpHook() {
  static HelpHook hook;
  return hook;
}

}  // namespace

void setHelpHandler(HelpHandler handler, KeySource& defaultKeys) {
  helpHook().handler = std::move(handler);
  helpHook().defaultKeys = &defaultKeys;
}

void setHelpHandler(std::nullptr_t) { resetHelpHandler(); }

void showHelp(const char* topic, KeySource& keys) {
  // A copy, so that a handler that replaces itself while it runs stays alive.
  HelpHandler handler = helpHook().handler;
  if (handler) handler(topic, keys);
}

void showHelp(const char* topic) {
  if (helpHook().defaultKeys != nullptr) showHelp(topic, *helpHook().defaultKeys);
}

void resetHelpHandler() { helpHook() = HelpHook{}; }

void messageBox(std::string_view text) {
  text = text.substr(0, kMaxMessageLength);
  int width = static_cast<int>(text.size()) + 18;
  TextWindow box(kColourMessage, Rect{kBoxTopRow, (79 - width) / 2, width, kBoxHeight},
                 {.framed = true, .show = true, .shadow = true});
  pushCursor(true);
  box.writeString(text);
  box.writeString(" : Press any key");
  getKey();
  popCursor();
}

bool askYesNo(std::string_view question) {
  int width = static_cast<int>(question.size()) + 12;
  TextWindow box(kColourMessage, Rect{kBoxTopRow, (79 - width) / 2, width, kBoxHeight},
                 {.framed = true, .show = true, .shadow = true});
  pushCursor(false);
  box.writeString(question);
  box.writeString(" : (y/n)?");
  bool yes = false;
  for (;;) {
    std::uint8_t scan = scanCode(getKey());
    // On the way out after a hang-up or a termination signal the answer is
    // No: in every question the program asks, No keeps the data.
    if (terminationRequested()) break;
    if (scan == scanCodeOf('y') || scan == scanCodeOf('n')) {
      yes = scan == scanCodeOf('y');
      break;
    }
  }
  popCursor();
  return yes;
}

bool inputLine(KeySource& keys, std::string_view caption, char* buffer, int size, const char* helpTopic) {
  if (size < 1) return false;
  int captionLength = static_cast<int>(caption.size());
  int width = captionLength + size + 4;
  TextWindow box(kColourPrompt, Rect{kBoxTopRow, (80 - width) / 2, width, kBoxHeight},
                 {.framed = true, .show = true, .shadow = true});
  if (helpTopic != nullptr) {
    box.setTitle("F1=Help", TitlePosition::bottomRight);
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
      showHelp(helpTopic, keys);
      box.setWindowCursor(0, fieldStart + length);
      // F1 has no character code, so it adds nothing.
    }
    std::uint8_t character = charCode(key);
    if (!isControlCharacter(character) && length < size - 1) {
      box.writeChar(character);
      buffer[length++] = static_cast<char>(character);
      buffer[length] = '\0';
    }
  }
}

namespace {

// What askFileName makes of a typed name.
enum class FileNameCheck { accepted, askAgain };

// The start of the last component of a path (after its last "/").
std::size_t lastComponent(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The typed name with a leading "~/" replaced by $HOME and "/" (no HOME: as
// typed).
std::string withHomeFolder(const char* typed) {
  const char* home = std::getenv("HOME");
  if (typed[0] != '~' || typed[1] != '/' || home == nullptr || home[0] == '\0') return typed;
  std::string path = home;
  if (path.back() != '/') path += '/';
  return path + (typed + 2);
}

// True when the folder that would hold `path` exists.
bool folderExists(const std::string& path) {
  std::size_t start = lastComponent(path);
  std::string folder = start == 0 ? std::string(".") : path.substr(0, start);
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes sure `path` names a file that can be used: an existing file is, a
// folder or a missing folder is not, a missing file is created after asking.
FileNameCheck checkFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return FileNameCheck::accepted;
    messageBox("Unable to open file");
    return FileNameCheck::askAgain;
  }
  if (!folderExists(path)) {
    messageBox("Unable to open file");
    return FileNameCheck::askAgain;
  }
  if (!askYesNo("File does not exist, create")) return FileNameCheck::askAgain;
  // Created where the name stands, never through a symbolic link to nothing.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    messageBox("Unable to open file");
    return FileNameCheck::askAgain;
  }
  ::close(fd);
  return FileNameCheck::accepted;
}

}  // namespace

bool askFileName(KeySource& keys, std::string_view caption, std::string_view extension, char* name) {
  char local[kFileNameBufferSize];
  std::strncpy(local, name, sizeof local - 1);
  local[sizeof local - 1] = '\0';
  std::string path;
  for (;;) {
    if (!inputLine(keys, caption, local, kFileNameFieldSize, nullptr)) return false;
    const std::size_t start = lastComponent(local);
    const char* dot = std::strchr(local + start, '.');
    const std::size_t length = dot == nullptr ? std::strlen(local) : static_cast<std::size_t>(dot - local);
    // Nothing left of the name but the extension: ask again with the text as typed.
    if (length == start) continue;
    local[length] = '\0';
    const std::size_t room = sizeof local - 1 - length;
    const std::size_t take = extension.size() < room ? extension.size() : room;
    std::memcpy(local + length, extension.data(), take);
    local[length + take] = '\0';
    path = withHomeFolder(local);
    if (path.size() >= kFileNameBufferSize) {
      messageBox("File name too long");
      continue;
    }
    if (checkFile(path) == FileNameCheck::accepted) break;
  }
  std::memcpy(name, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace tolvar

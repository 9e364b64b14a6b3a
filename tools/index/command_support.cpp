// What the commands of tolvar-index share (see command_support.h).
#include "tools/index/command_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/concordance.h"
#include "core/os_file.h"
#include "core/word_offsets.h"
#include "search/verse_output.h"

namespace tolvar {

void report(const std::string& text) { std::fprintf(stderr, "tolvar-index: %s\n", text.c_str()); }

int fail(const std::string& text) {
  report(text);
  return kExitError;
}

bool closeStandardOutput() {
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  return std::fclose(stdout) == 0 && flushed;
}

CommandNotice::CommandNotice() : scoped_(*this) {
  setExitHandler([](int) { std::exit(kExitError); });
}

CommandNotice::~CommandNotice() { setExitHandler({}); }

void CommandNotice::message(std::string_view text) {
  ++count_;
  std::fprintf(stderr, "tolvar-index: %.*s\n", static_cast<int>(text.size()), text.data());
}

bool ResultOutput::writeGathered() {
  if (failed_) return false;
  // The error flag as well as the count: a write the stream's own buffer
  // took and failed to pass on shows only there.
  if (!gathered_.empty() &&
      (std::fwrite(gathered_.data(), 1, gathered_.size(), stream_) != gathered_.size() ||
       std::ferror(stream_)))
    failed_ = true;
  gathered_.clear();
  return !failed_;
}

bool ResultOutput::add(std::string_view text) {
  if (failed_) return false;
  gathered_ += text;
  return gathered_.size() < kResultChunk || writeGathered();
}

bool ResultOutput::finish() {
  if (!writeGathered()) return false;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) failed_ = true;
  return !failed_;
}

void appendForTerminal(std::string_view text, std::string& out, ShownAsIs keep) {
  constexpr unsigned char kFirstPrintable = 0x20;
  constexpr unsigned char kDelete = 0x7F;
  constexpr unsigned char kHighBit = 0x80;
  constexpr unsigned char kCaretOffset = 0x40;
  for (const char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    const bool kept = (keep.tabAndLineFeed && (c == '\t' || c == '\n')) || (keep.highBytes && u >= kHighBit);
    if (!kept && (u < kFirstPrintable || u >= kDelete)) {
      if (u >= kHighBit) {
        out += "M-";
        u = static_cast<unsigned char>(u - kHighBit);
      }
      if (u < kFirstPrintable || u == kDelete) {
        out += '^';
        u = static_cast<unsigned char>(u ^ kCaretOffset);
      }
    }
    out += static_cast<char>(u);
  }
}

namespace {

// The whole of a file of the current folder (mapped when it can be), or
// nullptr when it cannot be opened or read.
std::unique_ptr<FileBytes> wholeFile(const char* name, std::size_t maxBytes) {
  FileSystem& fs = fileSystem();
  const FileHandle handle = fs.open(name, kOpenRead);
  if (handle == kNoFile) return nullptr;
  OpenFile file(handle);
  std::unique_ptr<FileBytes> bytes = loadWholeFile(handle, maxBytes);
  // Only read: a failed close loses nothing, and the bytes are in hand.
  (void)file.close();
  return bytes;
}

}  // namespace

bool CommandDataSet::open(const std::string& dir) {
  std::unique_ptr<FileBytes> index = wholeFile(kConcordanceName, kMaxConcordanceBytes);
  if (index == nullptr) {
    if (fileSystem().fileMode(kConcordanceName) < 0) {
      report("no data in " + dir + " (" + kConcordanceName + " is missing)");
    } else {
      report(std::string("cannot read ") + kConcordanceName + " in " + dir + ": " + std::strerror(errno));
    }
    return false;
  }
  // The companion is a help, never a need: one that cannot be read is as
  // one that is not there.
  const std::size_t companionLimit =
      kWordOffsetsHeader + 4 * (std::size_t{kMaxWords} + 1) + kWordOffsetsTrailer;
  words_.openLazily(std::move(index), wholeFile(kWordOffsetsName, companionLimit));
  return true;
}

void appendVerseLine(const VerseRef& verse, ScriptureText& text, bool terminal, std::string& out) {
  out += formatReference(verse, ReferenceForm::full);
  VerseRef ref = verse;
  const std::uint8_t* tokens = text.readVerse(ref, VerseCheck::trusted);
  if (tokens != nullptr) {
    OutputWordReader reader(text, tokens, Highlighting{});
    while (reader.next()) {
      if (terminal)
        appendForTerminal(reader.piece(), out);
      else
        out += reader.piece();
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  out += '\n';
}

}  // namespace tolvar

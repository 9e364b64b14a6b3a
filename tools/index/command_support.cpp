// What the commands of tolvar-index share (see command_support.h).
#include "tools/index/command_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/concordance.h"
#include "core/os_file.h"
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

bool CommandDataSet::open(const std::string& dir) {
  // The whole vocabulary is read at once, so the concordance is read
  // through the largest buffer a BufferedFile takes.
  const FileHandle handle = fileSystem().open(kConcordanceName, kOpenRead);
  if (handle == kNoFile) {
    report("no data in " + dir + " (" + kConcordanceName + " is missing)");
    return false;
  }
  concordance_.open(handle, BufferedFile::kMaxCapacity);
  words_.attach(&concordance_);
  words_.loadBookFiles();
  words_.load();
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

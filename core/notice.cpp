// The installed notice, the fatal clean-up steps, fatalError and the quiet
// exit after the clean-up.
#include "core/notice.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvar {

namespace {

StderrNotice defaultNotice;
Notice* installedNotice = &defaultNotice;

struct CleanupStep {
  int id;
  std::function<void()> step;
};

std::vector<CleanupStep>& cleanupSteps() {
  static std::vector<CleanupStep> steps;
  return steps;
}

int nextCleanupId = 1;
bool inFatal = false;

std::function<void(int)>& exitHandler() {
  static std::function<void(int)> handler;
  return handler;
}

}  // namespace

void Notice::progressOpen(std::string_view) {}
void Notice::progressSet(int) {}
void Notice::progressClose() {}

void StderrNotice::message(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

Notice& notice() { return *installedNotice; }

void setNotice(Notice* n) { installedNotice = n ? n : &defaultNotice; }

ScopedNotice::ScopedNotice(Notice& n) : previous_(installedNotice) { installedNotice = &n; }

ScopedNotice::~ScopedNotice() { installedNotice = previous_; }

int addFatalCleanup(std::function<void()> step) {
  int id = nextCleanupId++;
  cleanupSteps().push_back({id, std::move(step)});
  return id;
}

void removeFatalCleanup(int id) {
  auto& steps = cleanupSteps();
  for (auto it = steps.begin(); it != steps.end(); ++it) {
    if (it->id == id) {
      steps.erase(it);
      return;
    }
  }
}

namespace {

struct ClosingWords {
  bool held = false;
  std::vector<std::string> lines;
};

ClosingWords& closingWords() {
  static ClosingWords words;
  return words;
}

void writeLine(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace

void addClosingWords(std::string_view text) {
  if (closingWords().held)
    closingWords().lines.emplace_back(text);
  else
    writeLine(text);
}

void holdClosingWords(bool hold) { closingWords().held = hold; }

void writeClosingWords() {
  for (const std::string& line : takeClosingWords()) writeLine(line);
  std::fflush(stderr);
}

std::vector<std::string> takeClosingWords() {
  std::vector<std::string> lines;
  lines.swap(closingWords().lines);
  return lines;
}

void setExitHandler(std::function<void(int)> handler) { exitHandler() = std::move(handler); }

namespace {

// The end of fatalError and exitAfterCleanup: the message (when there is
// one) and the clean-up steps, unless a fatal end is running them already,
// then the exit.
[[noreturn]] void endProgram(std::optional<std::string_view> text, int exitCode) {
  if (!inFatal) {
    inFatal = true;
    if (text) notice().message(*text);
    // Copy the steps: a step may remove itself or others while it runs.
    // Newest first, as the objects they stand for would be destroyed: the
    // file editor writes its file back while the terminal is still there.
    std::vector<CleanupStep> steps = cleanupSteps();
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
      if (s->step) s->step();
    }
  }
  inFatal = false;
  if (exitHandler()) exitHandler()(exitCode);
  std::exit(exitCode);
}

}  // namespace

void fatalError(std::string_view text) { endProgram(text, kFatalExitCode); }

void exitAfterCleanup(int exitCode) { endProgram(std::nullopt, exitCode); }

}  // namespace tolvar

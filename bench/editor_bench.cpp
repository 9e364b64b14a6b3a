// Benchmarks of the built-in editor on a 58 KB document: one keystroke in the
// middle of the text (the key carried out, its paragraph filled, the window
// brought up to date through the screen image as the key loop does), on
// verse-like paragraphs and on one single paragraph of the whole size; and
// loading such a document from a file with LF line ends (read, line ends
// paired to CR LF, filled, drawn). The screen is the toolkit's memory-only
// display.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "bench/bench_folder.h"
#include "editor/text_editor.h"
#include "ui/display.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace tolvar {
namespace {

namespace fs = std::filesystem;

// The document's size with CR LF line ends; it leaves the file editor's
// 60 KiB buffer the reserve and some room to type.
constexpr std::size_t kDocumentBytes = 58000;
constexpr std::size_t kEditorKiB = 60;
constexpr int kColumns = 78;

constexpr const char* kWords[] = {
    "And",    "the",       "LORD", "said",   "unto",  "Moses",  "saying",   "Speak",   "children", "of",
    "Israel", "that",      "they", "bring",  "me",    "an",     "offering", "every",   "man",      "giveth",
    "it",     "willingly", "with", "his",    "heart", "ye",     "shall",    "take",    "my",       "people",
    "which",  "is",        "in",   "heaven", "earth", "thou",   "hast",     "made",    "for",      "thy",
    "glory",  "Behold",    "I",    "will",   "send",  "before", "face",     "prepare", "way",      "God",
};

// Verse-like text: sentences of the words above, each ending with a
// reference, filled to kColumns with CR LF line ends. Paragraphs hold
// `paragraphMin` to `paragraphMax` characters, one empty line between.
std::string document(std::size_t paragraphMin, std::size_t paragraphMax) {
  std::mt19937 random(20261220);
  std::string text;
  std::size_t lineLength = 0;
  std::size_t paragraphLength = 0;
  std::size_t paragraphTarget = paragraphMin;
  int verse = 1;
  auto addWord = [&](const std::string& word) {
    if (lineLength > 0 && lineLength + 1 + word.size() > static_cast<std::size_t>(kColumns)) {
      text += "\r\n";
      lineLength = 0;
    } else if (lineLength > 0) {
      text += ' ';
      ++lineLength;
    }
    text += word;
    lineLength += word.size();
    paragraphLength += word.size() + 1;
  };
  while (text.size() < kDocumentBytes - 200) {
    if (paragraphLength >= paragraphTarget) {
      text += "\r\n\r\n";
      lineLength = paragraphLength = 0;
      paragraphTarget = paragraphMin + random() % (paragraphMax - paragraphMin + 1);
    }
    const int words = 8 + static_cast<int>(random() % 20);
    for (int w = 0; w < words; ++w) addWord(kWords[random() % std::size(kWords)]);
    char reference[24];
    std::snprintf(reference, sizeof reference, "(%d:%d).", 1 + verse / 30, 1 + verse % 30);
    addWord(reference);
    ++verse;
  }
  return text;
}

const std::string& verseDocument() {
  static const std::string text = document(300, 3000);
  return text;
}

const std::string& singleParagraph() {
  static const std::string text = document(kDocumentBytes, kDocumentBytes);
  return text;
}

// Answers every prompt with Enter (the file prompt accepts the name it shows).
class EnterKeys : public KeySource {
 public:
  Key nextKey() override { return kKeyEnter; }
  Key keyWaiting() override { return 0; }
};

// Brings the window up to date after a key, as the editor's key loop does
// before it waits for the next one.
void redraw(TextEditor& editor) {
  while (editor.redrawPending()) {
    editor.fullRedraw();
    editor.scrollCheck();
  }
  editor.setWindowCursor(editor.cursorRow(), editor.column(editor.cursor()));
  refreshScreen();
}

// One keystroke per iteration in the middle of the text: "x", then
// Backspace, so that the text stays the same size.
void typeInTheMiddle(benchmark::State& state, const std::string& text) {
  setDisplay(nullptr);
  EnterKeys keys;
  TextEditor editor(kEditorKiB, keys);
  // At the start of a word in the middle of the text.
  if (!editor.setText(text, text.find(' ', text.size() / 2) + 1)) {
    state.SkipWithError("the document does not fit the buffer");
    return;
  }
  editor.fillParagraphs(FillScope::wholeText);
  redraw(editor);  // scrolls the window to the cursor once
  const std::size_t length = editor.length();
  bool typed = false;
  for (auto _ : state) {
    (void)editor.handleKey(typed ? kKeyBackspace : Key{'x'});
    redraw(editor);
    typed = !typed;
  }
  if (editor.length() != length + (typed ? 1 : 0)) state.SkipWithError("a keystroke was refused");
  state.counters["text bytes"] = static_cast<double>(length);
  (void)editor.handleKey(kKeyShiftF9);  // nothing to write back
}

void BM_EditorKeystrokeVerseParagraphs(benchmark::State& state) { typeInTheMiddle(state, verseDocument()); }
BENCHMARK(BM_EditorKeystrokeVerseParagraphs)->Unit(benchmark::kMicrosecond);

void BM_EditorKeystrokeOneParagraph(benchmark::State& state) { typeInTheMiddle(state, singleParagraph()); }
BENCHMARK(BM_EditorKeystrokeOneParagraph)->Unit(benchmark::kMicrosecond);

// The verse document from a file with LF line ends, through the file
// editor's run in display mode: the file prompt (answered with Enter), the
// load with its pairing of line ends and its fill, and the drawing.
void BM_EditorLoadFile(benchmark::State& state) {
  bench::BenchFolder folder("tolvar-editor-bench");
  if (!folder.ready()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string bytes;
  for (char c : verseDocument()) {
    if (c != '\r') bytes += c;
  }
  std::ofstream("bench.DOC", std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  setDisplay(nullptr);
  EnterKeys keys;
  std::size_t loaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<TextEditor> editor(std::in_place, kEditorKiB, keys);
    editor->setFileName("bench.DOC");
    state.ResumeTiming();
    editor->run(EditorMode::display);
    state.PauseTiming();
    loaded = editor->length();
    (void)editor->handleKey(kKeyShiftF9);  // nothing to write back
    editor.reset();
    state.ResumeTiming();
  }
  if (loaded != verseDocument().size()) state.SkipWithError("the file was not loaded as written");
  state.counters["file bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_EditorLoadFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tolvar

// What the editor's tests share: a file editor whose text a test sets
// directly, and which has no file to write its changes back to.
#pragma once

#include <string>
#include <string_view>

#include "editor/text_editor.h"
#include "tests/support/key_script.h"

namespace tolvar::test {

// A file editor without a file: its changes are dropped (Shift-F9) before it
// goes, so that its destructor has nothing to write back.
class ScratchEditor : public TextEditor {
 public:
  using TextEditor::TextEditor;
  ~ScratchEditor() override { (void)handleKey(kKeyShiftF9); }
};

// Carries out the keys of a script (notation of key_script.h) one by one.
inline void pressKeys(TextEditor& editor, std::string_view script) {
  for (const ScriptStep& step : parseScript(script)) {
    if (step.idle == 0) (void)editor.handleKey(step.key);
  }
}

}  // namespace tolvar::test

// A caller that drops whether the editor took its text: the probe test
// expects the compiler to reject it.
#include "editor/text_editor.h"

void dropInsert(tolvar::TextEditor& editor) { editor.insertText("text"); }

// A caller that drops what became of a stored note: the probe test expects
// the compiler to reject it.
#include "userdb/note_store.h"

void dropStore(tolvar::NoteStore& store) { store.storeNote("Grace", "text"); }

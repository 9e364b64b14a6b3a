// A core source that includes userdb/note_store.h: the layering probe test expects it not to compile.
#include "userdb/note_store.h"

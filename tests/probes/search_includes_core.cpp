// A search source that includes the layers below it: the layering probe test expects it to compile.
#include "core/verse_ref.h"
#include "search/phrase.h"
#include "ui/item_list.h"

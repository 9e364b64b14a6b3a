// A help source that includes search/phrase.h: the layering probe test expects it not to compile.
#include "search/phrase.h"

// A quickkeys source that includes search/search_lists.h: the layering probe test expects it not to compile.
#include "search/search_lists.h"

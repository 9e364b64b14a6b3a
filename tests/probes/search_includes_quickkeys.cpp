// A search source that includes quickkeys/quick_key_reader.h: the layering probe test expects it not to
// compile.
#include "quickkeys/quick_key_reader.h"

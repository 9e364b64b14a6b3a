// A ui source that includes core/verse_ref.h: the layering probe test expects it not to compile.
#include "core/verse_ref.h"

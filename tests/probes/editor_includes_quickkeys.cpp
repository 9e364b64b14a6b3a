// An editor source that includes the quick-key reader (the editor reads keys
// through a key source it is given): the layering probe test expects it not to
// compile.
#include "quickkeys/quick_key_reader.h"

// No feature builds on the window: this include must not compile.
#include "features/workspace/workspace_services.h"

int zembraLayeringProbe() { return 0; }

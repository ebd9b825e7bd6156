// The session lies below every feature: this include must not compile.
#include "features/editor/editor_text_metrics.h"

int zembraLayeringProbe() { return 0; }

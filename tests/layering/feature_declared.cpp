// Publishing builds on the editor: this include compiles.
#include "features/editor/editor_text_metrics.h"

int zembraLayeringProbe() { return 0; }

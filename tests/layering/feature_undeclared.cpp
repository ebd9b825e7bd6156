// The board does not build on the editor: this include must not compile.
#include "features/editor/editor_text_metrics.h"

int zembraLayeringProbe() { return 0; }

// The board does not build on the idea map: this include must not compile.
#include "features/idea_map/idea_map_mode_controller.h"

int zembraLayeringProbe() { return 0; }

// The checks build on the store: this include compiles.
#include "data/store/repositories/project_manuscript_repository.h"

int zembraLayeringProbe() { return 0; }

// The records lie below the store: this include must not compile.
#include "data/store/repositories/project_manuscript_repository.h"

int zembraLayeringProbe() { return 0; }

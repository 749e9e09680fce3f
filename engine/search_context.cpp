#include "engine/search_context.h"

// Static storage: every field is zero when the program is loaded.
SearchContext ctx;

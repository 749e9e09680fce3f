// Estimated durations for people, in the one form every announcement of both programs uses.
//
// Nothing here fails but std::bad_alloc for the text.
#pragma once

#include <string>

// "0.1 s" to "9.9 s" (never below 0.1 s, so a short job is not "0 s"), "10 s" to "119 s",
// "2 minutes" to "119 minutes", then hours to three figures ("1.99 hours", "12.5 hours", "999
// hours"), and past them whole hours ("628000 hours"), never an exponent.
std::string duration_text(double seconds);

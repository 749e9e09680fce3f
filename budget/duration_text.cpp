#include "budget/duration_text.h"

#include <algorithm>
#include <cstdio>

std::string duration_text(double seconds) {
  char text[64];
  // Each form is taken while its rounded figure stays below the next form's first: 9.97 s is
  // "10 s", not "10.0 s", and 119.7 s "2 minutes".
  if (seconds < 9.95)
    std::snprintf(text, sizeof text, "%.1f s", std::max(seconds, 0.1));
  else if (seconds < 119.5)
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  else if (seconds < 119.5 * 60)
    std::snprintf(text, sizeof text, "%.0f minutes", seconds / 60);
  else if (seconds < 999.5 * 3600)
    std::snprintf(text, sizeof text, "%.3g hours", seconds / 3600);
  else  // whole hours, never an exponent
    std::snprintf(text, sizeof text, "%.0f hours", std::min(seconds / 3600, 1e15));
  return text;
}

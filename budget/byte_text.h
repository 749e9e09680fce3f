// Byte counts for people, in the one unit every message of both programs uses: MB is 10^6 bytes
// and GB 10^9 (the binary MiB and GiB appear only where docs/ name them so).
//
// Nothing here fails but std::bad_alloc for the text.
#pragma once

#include <cstdint>
#include <string>

// "12.3 MB", or "1.2 GB" from 10^9 bytes on.
std::string byte_text(uint64_t bytes);

// byte_text with the exact count after it: "12.3 MB (12345678 bytes)".
std::string byte_text_exact(uint64_t bytes);

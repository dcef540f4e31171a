#pragma once

// Base64 (RFC 4648, with padding) for bytes that must travel in a JSON string.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string Base64Encode(const std::vector<unsigned char>& bytes);
// False for text that is not base64 (white space is not allowed either); out is then empty.
bool Base64Decode(std::string_view text, std::vector<unsigned char>& out);

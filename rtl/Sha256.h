// SHA-256 of a run of bytes, for names that stand for data which must not be kept in the clear
// (the environment a compiler ran in), and that another run must find again.
#pragma once

#include <string>
#include <string_view>

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view Bytes);

// The searches of LineScan.h sixty-four bytes a step, for processors with the 512-bit registers and
// their byte permutes; LineScan.cpp picks them where the processor has them.
#pragma once

#include <cstddef>
#include <string_view>

#include "rtl/LineScan.h"

// Whether this processor runs the searches below.
bool HasFullScan() noexcept;

// As FindLineStart from position 1 on (position 0 having been looked at), Data[-1] readable.
size_t LineStartFull(const char* Data, size_t Size, const TLineFilter& Filter) noexcept;

// The first position I in [0, Size) holding "[" followed by a byte that, with 0x20 or'ed in, is one
// of Wanted (folded bytes); Size when there is none. Data[Size] must be readable.
size_t BracketFull(const char* Data, size_t Size, std::string_view Wanted) noexcept;

#pragma once

#include "core/money/big_int.h"

// The amount in minor units at a rate in per cent, with the program's one rounding: the rate
// taken to millionths of a per cent, the product divided exactly, a remainder of one half or
// more rounded away from zero.
BigInt percentOf(const BigInt& amountMinor, double ratePercent);

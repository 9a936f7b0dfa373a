#pragma once

#include "core/money/big_int.h"

// The amount at a percentage rate, in minor units: the rate is honoured to millionths of a per
// cent and a remainder of exactly one half rounds away from zero. The program's one rounding of a
// percentage share (VAT, commission).
BigInt percentOf(const BigInt& amountMinor, double ratePercent);

#pragma once

// The VAT return computes every VAT figure with the program's one percentage rounding.
#include "core/money/percent_of.h"

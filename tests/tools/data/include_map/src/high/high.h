/*
 * Declares high(), in a header that includes low.h and an ICU header.
 */
#pragma once

#include "low/low.h"
#include "unicode/unistr.h"

int high();

// The whole screen and input toolkit: drawing (draw.h), input (input.h), fonts.
#pragma once

#include "screen/draw.h"
#include "screen/fonts.h"
#include "screen/input.h"

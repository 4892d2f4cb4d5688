// The characters a font face covers, as alternating gaps and runs of code points.
#pragma once
#include "library/foundations/font.hpp"

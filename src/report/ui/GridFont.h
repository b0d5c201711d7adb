#pragma once

// The grid font and the character unit live in the core, so the command
// line sizes columns exactly as the windows do.
#include "report/GridFont.h"

#pragma once
// The whole widget kit.
#include "skelda/icons.h"
#include "skelda/style.h"
#include "skelda/theme.h"

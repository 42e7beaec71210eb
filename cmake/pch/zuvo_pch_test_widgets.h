// Precompiled into the test programs that use Qt Widgets.
#include <zuvo_pch_widgets.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

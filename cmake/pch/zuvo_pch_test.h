// Precompiled into the test programs: the core set with GoogleTest and the JSON library.
#include <zuvo_pch_core.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

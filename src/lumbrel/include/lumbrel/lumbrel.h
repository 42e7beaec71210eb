#pragma once
// The page module: bus, worker-pool bridge, shared page widgets and the pages.
#include "lumbrel/about_page.h"
#include "lumbrel/bus.h"
#include "lumbrel/chat_page.h"
#include "lumbrel/kit.h"
#include "lumbrel/run_async.h"
#include "lumbrel/settings_page.h"
#include "lumbrel/voice_page.h"

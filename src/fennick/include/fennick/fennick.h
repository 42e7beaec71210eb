#pragma once
// Everything fennick offers.
#include "fennick/bindings.h"
#include "fennick/chat_widget.h"
#include "fennick/goal_orb.h"
#include "fennick/mic_select_dialog.h"
#include "fennick/older_widgets.h"
#include "fennick/task_manager_dialog.h"

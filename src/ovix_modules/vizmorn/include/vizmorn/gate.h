#pragma once
// The face check of hotkey mode. Needs a QApplication and runs on the GUI thread.
class QApplication;

namespace vizmorn {

// True lets the user in. Blocks until the check is decided.
bool run_vizmorn();

// The stand-alone start on an existing application: runs the check, prints the verdict and
// returns the exit status (0 granted, 1 denied).
int run_standalone(QApplication& app);

}  // namespace vizmorn

#include "zuvo/office_word.h"

#include <atomic>

namespace zuvo::platform {

namespace {

std::atomic<WordAutomation*> installed_word{nullptr};
std::atomic<PowerPointAutomation*> installed_powerpoint{nullptr};

}  // namespace

std::shared_ptr<WordApplication> NoWordAutomation::create() {
    throw OfficeError("Microsoft Word cannot be started through automation on this system");
}

// ---- accessors ----

WordAutomation& word_automation() {
    static NoWordAutomation none;
    WordAutomation* a = installed_word.load();
    return a ? *a : none;
}

void set_word_automation(WordAutomation* automation) { installed_word.store(automation); }

PowerPointAutomation& powerpoint_automation() {
    static NoPowerPointAutomation none;
    PowerPointAutomation* a = installed_powerpoint.load();
    return a ? *a : none;
}

void set_powerpoint_automation(PowerPointAutomation* automation) { installed_powerpoint.store(automation); }

}  // namespace zuvo::platform

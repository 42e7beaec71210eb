#pragma once
// Coding-agent bridge (scribbard): what the main module and the main window use of it.
#include <QDialog>
#include <QString>

#include "zuvo_module.h"

namespace scribbard {

class Module : public zuvo::ModulePlugin {
public:
    // True for the bridge's own trigger phrases or a web word with an action word.
    virtual bool is_website_command(const QString& text) = 0;
    // The coding agent's overlay panel (ZuvoCoderOverlay), a dialog with this parent.
    virtual QDialog* make_overlay(QWidget* parent) = 0;
};

}  // namespace scribbard

#define SCRIBBARD_MODULE_IID "zuvo.scribbard.Module/1"
Q_DECLARE_INTERFACE(scribbard::Module, SCRIBBARD_MODULE_IID)

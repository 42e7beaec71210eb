#pragma once
// Deploy result dialog: the project's name, a QR code of the live address, the live, repository
// and preview addresses with copy buttons, "Open Website" and "Done". GUI thread only.
#include <QDialog>
#include <QPixmap>
#include <QString>

#include "zuvo/json.h"

namespace codeglass {

using zuvo::Json;

// The QR encoder is there (tests switch it off to see the dialog without it).
extern bool HAS_QR;
// The widget toolkit is there.
extern const bool HAS_QT;

// A size × size pixmap of the QR code of `url` (level M, smallest version, whole-pixel modules,
// dark #040810 modules on a light #E6FBFF field with a quiet zone of at least 4 modules); a null
// pixmap when the encoder is missing or fails ("[QR] ").
QPixmap make_qr_pixmap(const QString& url, int size = 200);

class DeploySuccessDialog : public QDialog {
public:
    explicit DeploySuccessDialog(const Json& result, QWidget* parent = nullptr);
    // The result map it was built from.
    const Json _result;

private:
    void _build();
};

// Builds the dialog over `parent` and runs it modally; returns once it is closed.
void show_deploy_success(const Json& result, QWidget* parent = nullptr);

}  // namespace codeglass

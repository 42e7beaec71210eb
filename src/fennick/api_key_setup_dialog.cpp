#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "fennick/older_widgets.h"

namespace fennick {

ApiKeySetupDialog::ApiKeySetupDialog(QWidget* parent, const QString& current_api_key) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ZUVO API Key Setup"));
    setFixedSize(450, 220);
    setStyleSheet(QStringLiteral(
        "QDialog { background: #050810; }"
        "QLabel { color: #e8eaf6; background: transparent; }"
        "QLineEdit { background: #0d1525; color: #e8eaf6; "
        "border: 1px solid #e8406a; border-radius: 5px; padding: 5px; }"
        "QPushButton { background: #e8406a; color: white; border: none; "
        "border-radius: 5px; padding: 8px; font-weight: bold; }"
        "QPushButton:hover { background: #ff5580; }"));
    api_key_ = current_api_key;

    auto* lay = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Enter Gemini API Key"));
    title->setStyleSheet(QStringLiteral("color: #e8eaf6; font-size: 14px; font-weight: bold;"));
    lay->addWidget(title);
    auto* hint = new QLabel;
    hint->setTextFormat(Qt::PlainText);
    hint->setText(QStringLiteral("Get your API key from: https://aistudio.google.com/app/apikey"));
    hint->setStyleSheet(QStringLiteral("color: #7799bb; font-size: 11px;"));
    lay->addWidget(hint);
    status_ = new QLabel(api_key_.isEmpty() ? QStringLiteral("No API key configured yet")
                                            : QStringLiteral("Current key loaded"));
    status_->setStyleSheet(QStringLiteral("color: #99bbdd; font-size: 11px; margin-bottom: 8px;"));
    lay->addWidget(status_);
    key_input_ = new QLineEdit;
    key_input_->setPlaceholderText(QStringLiteral("Paste your Gemini API key here..."));
    key_input_->setEchoMode(QLineEdit::Password);
    lay->addWidget(key_input_);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    ok->setFixedWidth(100);
    cancel->setFixedWidth(100);
    row->addWidget(ok);
    row->addWidget(cancel);
    lay->addLayout(row);
    setLayout(lay);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString ApiKeySetupDialog::get_api_key() const { return key_input_->text().trimmed(); }

}  // namespace fennick

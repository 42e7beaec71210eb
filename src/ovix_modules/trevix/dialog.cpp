#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

#include "trevix/module.h"
#include "trevix/widgets.h"
#include "zuvo/text.h"

namespace trevix {

namespace {

AssignmentDialog::FilePicker& picker() {
    static AssignmentDialog::FilePicker p;
    return p;
}
AssignmentDialog::Warner& warner() {
    static AssignmentDialog::Warner w;
    return w;
}

QString pick(QWidget* parent, const QString& caption, const QString& filter) {
    if (picker()) return picker()(parent, caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString css(std::initializer_list<QString> parts) {
    QString out;
    for (const QString& p : parts) out += p;
    return out;
}

}  // namespace

void AssignmentDialog::set_file_picker(FilePicker p) { picker() = std::move(p); }
void AssignmentDialog::set_warner(Warner w) { warner() = std::move(w); }

AssignmentDialog::AssignmentDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("KESMAR — Assignment Generator"));
    setMinimumSize(540, 440);
    setStyleSheet(css({"QDialog,QWidget{background:", BG, ";color:", TEXT,
                       ";font-family:'Segoe UI';}QLineEdit,QTextEdit{background:rgba(255,255,255,0.05);border:1px solid "
                       "rgba(0,212,255,0.22);border-radius:6px;color:",
                       TEXT,
                       ";padding:6px;font-size:12px;}QPushButton{background:rgba(232,64,106,0.14);border:1px solid ",
                       ACCENT, ";border-radius:8px;color:", ACCENT2,
                       ";padding:8px 16px;font-size:11px;font-weight:bold;}QPushButton:hover{background:rgba(232,64,106,"
                       "0.26);}QLabel{color:",
                       MUTED, ";font-size:11px;}"}));
    pdf_path_ = nullptr;
    img_path_ = nullptr;
    _build();
}

void AssignmentDialog::_build() {
    auto* lay = new QVBoxLayout(this);
    lay->setSpacing(10);
    lay->setContentsMargins(20, 18, 20, 18);
    auto* head = new QLabel(QStringLiteral("📝 ASSIGNMENT GENERATOR"));
    head->setStyleSheet(css({"color:", ACCENT2, ";font-size:14px;font-weight:bold;"}));
    lay->addWidget(head);
    lay->addWidget(new QLabel(QStringLiteral("Topic / Title:")));
    topic = new QLineEdit();
    topic->setPlaceholderText(QStringLiteral("e.g., AI in Education"));
    lay->addWidget(topic);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("Student Name:")));
    name = new QLineEdit();
    name->setPlaceholderText(QStringLiteral("Your name"));
    row->addWidget(name);
    row->addWidget(new QLabel(QStringLiteral("Subject:")));
    sub = new QLineEdit();
    sub->setPlaceholderText(QStringLiteral("Subject"));
    row->addWidget(sub);
    lay->addLayout(row);
    lay->addWidget(new QLabel(QStringLiteral("Question Image / PDF (optional — KESMAR will read questions):")));
    auto* files = new QHBoxLayout();
    _src_lbl = new QLabel(QStringLiteral("No file selected"));
    _src_lbl->setStyleSheet(css({"color:", MUTED, ";font-size:10px;"}));
    files->addWidget(_src_lbl);
    auto* img = new QPushButton(QStringLiteral("📷 Image"));
    img->setFixedWidth(90);
    img->setStyleSheet(css({"background:rgba(0,212,255,0.1);border:1px solid ", CYAN, ";color:", CYAN,
                            ";border-radius:7px;padding:5px;font-size:10px;"}));
    connect(img, &QPushButton::clicked, this, [this] { _pick_image(); });
    files->addWidget(img);
    auto* pdf = new QPushButton(QStringLiteral("📄 PDF"));
    pdf->setFixedWidth(80);
    pdf->setStyleSheet(css({"background:rgba(255,208,96,0.1);border:1px solid ", GOLD, ";color:", GOLD,
                            ";border-radius:7px;padding:5px;font-size:10px;"}));
    connect(pdf, &QPushButton::clicked, this, [this] { _pick_pdf(); });
    files->addWidget(pdf);
    lay->addLayout(files);
    lay->addWidget(new QLabel(QStringLiteral("Additional Instructions:")));
    inst = new QPlainTextEdit();
    inst->setPlaceholderText(QStringLiteral("e.g., 'Include case studies', '35+ pages', 'Focus on Indian context'"));
    inst->setMaximumHeight(70);
    lay->addWidget(inst);
    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setStyleSheet(css({"background:rgba(80,80,100,0.12);border:1px solid ", MUTED, ";color:", MUTED,
                               ";border-radius:8px;padding:8px 14px;"}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* go = new QPushButton(QStringLiteral("🚀 Generate Assignment PDF"));
    connect(go, &QPushButton::clicked, this, [this] { _go(); });
    buttons->addWidget(go);
    lay->addLayout(buttons);
}

void AssignmentDialog::_pick_image() {
    const QString p = pick(this, QStringLiteral("Select Question Image"),
                           QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.tiff *.webp)"));
    if (p.isEmpty()) return;
    img_path_ = zuvo::u8(p);
    _src_lbl->setText(QStringLiteral("📷 ") + QFileInfo(p).fileName());
    _src_lbl->setStyleSheet(css({"color:", CYAN, ";font-size:10px;"}));
}

void AssignmentDialog::_pick_pdf() {
    const QString p = pick(this, QStringLiteral("Select Question PDF"), QStringLiteral("PDF (*.pdf)"));
    if (p.isEmpty()) return;
    pdf_path_ = zuvo::u8(p);
    _src_lbl->setText(QStringLiteral("📄 ") + QFileInfo(p).fileName());
    _src_lbl->setStyleSheet(css({"color:", GOLD, ";font-size:10px;"}));
}

void AssignmentDialog::_go() {
    const QString t = zuvo::strip(topic->text());
    if (t.isEmpty()) {
        if (warner()) warner()(this, QStringLiteral("Input Required"), QStringLiteral("Topic dena padega"));
        else QMessageBox::warning(this, QStringLiteral("Input Required"), QStringLiteral("Topic dena padega"));
        return;
    }
    const QString n = zuvo::strip(name->text()), s = zuvo::strip(sub->text());
    zuvo::Json r = zuvo::Json::object();
    r["topic"] = zuvo::u8(t);
    r["student_name"] = zuvo::u8(n.isEmpty() ? QStringLiteral("Student") : n);
    r["subject"] = zuvo::u8(s.isEmpty() ? QStringLiteral("General Studies") : s);
    r["instructions"] = zuvo::u8(zuvo::strip(inst->toPlainText()));
    r["image_path"] = img_path_;
    r["pdf_path"] = pdf_path_;
    emit sig_create(r);
    accept();
}

}  // namespace trevix

#pragma once
// Our own OOXML writers: a blank DOCX and a widescreen PPTX deck, packed with libzip.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace quorvane::ooxml {

// Writes the parts as a ZIP package at `path`, whole, replacing what is there; a failure
// leaves the old file as it was. Throws std::runtime_error on failure.
void write_package(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts);

// A blank document whose Normal style is Calibri 11 pt.
std::vector<std::pair<QString, QByteArray>> blank_docx();

struct Run {
    QString text;       // a line break inside stays a line break
    int size_pt = 0;
    int bold = -1;      // -1 not set, 0 explicitly not bold, 1 bold
    QString color;      // "RRGGBB"
};
struct Paragraph {
    QString align;      // "", "ctr", "r"
    bool level0 = false;
    std::vector<Run> runs;
};
struct Slide {
    bool title_layout = false;      // layout 0 (title, subtitle) or layout 1 (title, body)
    QString background;             // "RRGGBB"
    Paragraph title;
    std::vector<Paragraph> body;    // subtitle or bullets; empty: one empty paragraph
    bool number_box = false;
    Paragraph number;
};

// A deck of 12188952 x 6858000 EMU from our template (title and title-and-body layouts).
std::vector<std::pair<QString, QByteArray>> deck(const std::vector<Slide>& slides);

}  // namespace quorvane::ooxml

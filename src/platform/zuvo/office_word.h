#pragma once
// Automation of a running Microsoft Word and PowerPoint (COM on Windows): the members that
// the Word tools, the .doc reader and the slide tool call, shaped as the programs' own object
// models. Every member does its work or throws OfficeError carrying the program's message.
// Nothing is released explicitly and no call waits for the user.
// This machine has neither program: the system backends find nothing running and start
// nothing, and fakes model the programs, log every call and fail on demand.
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zuvo::platform {

class OfficeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Word ------------------------------------------------------------------------------

class WordStyle {
public:
    virtual ~WordStyle() = default;
    virtual QString name() const = 0;
};

class WordFont {
public:
    virtual ~WordFont() = default;
    virtual void set_bold(bool on) = 0;
    virtual void set_italic(bool on) = 0;
    virtual void set_size(double points) = 0;
    virtual void set_color(long long colour) = 0;  // red + green * 256 + blue * 65536
};

class WordRange {
public:
    virtual ~WordRange() = default;
    virtual void set_text(const QString& text) = 0;
    virtual std::shared_ptr<WordFont> font() = 0;
    // ListFormat.ApplyBulletDefault() / ApplyNumberDefault()
    virtual void apply_bullet_default() = 0;
    virtual void apply_number_default() = 0;
};

class WordCell {
public:
    virtual ~WordCell() = default;
    virtual std::shared_ptr<WordRange> range() = 0;
    virtual void set_shading(long long colour) = 0;  // Shading.BackgroundPatternColor
};

class WordTable {
public:
    virtual ~WordTable() = default;
    virtual void set_borders(bool enable) = 0;                      // Borders.Enable
    virtual std::shared_ptr<WordCell> cell(int row, int column) = 0;  // from 1
};

class WordFind {
public:
    virtual ~WordFind() = default;
    virtual void clear_formatting() = 0;
    virtual void clear_replacement_formatting() = 0;  // Replacement.ClearFormatting()
    virtual void set_text(const QString& text) = 0;
    virtual void set_forward(bool on) = 0;
    virtual void set_match_case(bool on) = 0;
    // True when found; the selection then stands on the found text.
    virtual bool execute() = 0;
};

class WordSelection {
public:
    virtual ~WordSelection() = default;
    virtual void set_style(const std::shared_ptr<WordStyle>& style) = 0;
    virtual std::shared_ptr<WordFont> font() = 0;
    virtual void type_text(const QString& text) = 0;
    virtual void type_paragraph() = 0;
    virtual std::shared_ptr<WordRange> range() = 0;
    // Tables.Add(range, rows, columns)
    virtual std::shared_ptr<WordTable> add_table(const std::shared_ptr<WordRange>& at, long long rows, long long columns) = 0;
    virtual std::shared_ptr<WordFind> find() = 0;
    // Information(item): 3 page at the end, 10 line of the first character, 16 table column.
    virtual long long information(int item) = 0;
};

class WordDocument {
public:
    virtual ~WordDocument() = default;
    virtual std::shared_ptr<WordStyle> style(const QString& name) = 0;  // Styles(name)
    virtual void save() = 0;
    virtual long long compute_statistics(int item) = 0;  // 2: pages
    virtual QString content_text() = 0;                 // Content.Text
    virtual void close() = 0;
};

class WordApplication {
public:
    virtual ~WordApplication() = default;
    virtual void set_visible(bool visible) = 0;
    // The document the user has active; throws when none is open.
    virtual std::shared_ptr<WordDocument> active_document() = 0;
    virtual std::shared_ptr<WordSelection> selection() = 0;
    virtual std::shared_ptr<WordDocument> open_document(const QString& absolute_path) = 0;  // Documents.Open
    virtual void quit() = 0;
};

class WordAutomation {
public:
    virtual ~WordAutomation() = default;
    virtual bool available() = 0;
    virtual QString backend_name() const = 0;
    // Prepares the calling thread (CoInitialize); every call may repeat it.
    virtual void prepare_thread() = 0;
    // The running instance registered as "Word.Application"; none when there is none.
    virtual std::shared_ptr<WordApplication> running() = 0;
    // A new instance (starts Word); throws when it cannot be made.
    virtual std::shared_ptr<WordApplication> create() = 0;
};

// ---- PowerPoint --------------------------------------------------------------------------

class SlideTextRange {
public:
    virtual ~SlideTextRange() = default;
    virtual void set_text(const QString& text) = 0;
    virtual void insert_after(const QString& text) = 0;
};

class Slide {
public:
    virtual ~Slide() = default;
    virtual std::shared_ptr<SlideTextRange> title_text() = 0;          // Shapes.Title.TextFrame.TextRange
    virtual std::shared_ptr<SlideTextRange> shape_text(int index) = 0;  // Shapes(index).TextFrame.TextRange
};

class Presentation {
public:
    virtual ~Presentation() = default;
    virtual long long slide_count() = 0;                                    // Slides.Count
    virtual std::shared_ptr<Slide> add_slide(long long index, int layout) = 0;  // Slides.Add
    virtual void save() = 0;
};

class PowerPointApplication {
public:
    virtual ~PowerPointApplication() = default;
    virtual std::shared_ptr<Presentation> active_presentation() = 0;  // throws when none is open
};

class PowerPointAutomation {
public:
    virtual ~PowerPointAutomation() = default;
    virtual bool available() = 0;
    virtual QString backend_name() const = 0;
    virtual void prepare_thread() = 0;
    // The running instance registered as "PowerPoint.Application"; none when there is none.
    virtual std::shared_ptr<PowerPointApplication> running() = 0;
};

// ---- where neither program can be reached -------------------------------------------------

class NoWordAutomation : public WordAutomation {
public:
    bool available() override { return false; }
    QString backend_name() const override { return QStringLiteral("Word COM automation (pywin32)"); }
    void prepare_thread() override {}
    std::shared_ptr<WordApplication> running() override { return nullptr; }
    std::shared_ptr<WordApplication> create() override;  // throws
};

class NoPowerPointAutomation : public PowerPointAutomation {
public:
    bool available() override { return false; }
    QString backend_name() const override { return QStringLiteral("PowerPoint COM automation (pywin32)"); }
    void prepare_thread() override {}
    std::shared_ptr<PowerPointApplication> running() override { return nullptr; }
};

WordAutomation& word_automation();
void set_word_automation(WordAutomation* automation);  // nullptr restores the system one
PowerPointAutomation& powerpoint_automation();
void set_powerpoint_automation(PowerPointAutomation* automation);

}  // namespace zuvo::platform

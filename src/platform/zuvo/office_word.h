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

// ---- fakes -----------------------------------------------------------------------------
// Calls are logged in the object model's words ("Selection.Font.Size = 14",
// "Selection.TypeText('hi')", "ActiveDocument.Save()"). `fail` maps a member, the log line up
// to " = " or "(" ("ActiveDocument.Save", "Selection.Find.Execute"), to the message the call
// then throws with after being logged. Every member locks the model, so tools may run on any
// thread.

class FakeWord : public WordAutomation {
public:
    struct Font {
        bool bold = false, italic = false;
        double size = 11;
        long long color = 0;
    };
    struct Cell {
        QString text;
        Font font;
        long long shading = -16777216;  // wdColorAutomatic
    };
    struct Table {
        long long rows = 0, columns = 0;
        bool borders = false;
        std::vector<std::vector<Cell>> cells;
    };

    bool available() override;
    QString backend_name() const override { return QStringLiteral("fake Word"); }
    void prepare_thread() override;
    std::shared_ptr<WordApplication> running() override;
    std::shared_ptr<WordApplication> create() override;

    std::recursive_mutex& lock() { return mutex_; }
    QStringList log() const;
    void clear_log();

    // Scripted: set before a call, under lock() when tools may be running.
    bool is_available = true;
    bool is_running = true;    // GetActiveObject finds Word
    bool can_start = true;     // Dispatch starts one (with no document open)
    bool has_document = true;  // a document is active
    QStringList styles = {"Normal", "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Heading 5",
                          "Heading 6", "Heading 7", "Heading 8", "Heading 9"};
    std::map<QString, QString> fail;
    long long page = 1, line = 1, column = -1, pages = 1;  // Information(3/10/16), ComputeStatistics(2)
    std::map<QString, QString> files;  // Documents.Open: absolute path -> Content.Text

    // The model.
    QString text;        // the active document's text; paragraphs end in "\r"
    int cursor = 0;      // where typing and finding go on, in UTF-16 units of `text`
    QString selected;    // what the last successful find selected
    QString style = QStringLiteral("Normal");
    Font font;           // the selection's font
    std::vector<Table> tables;
    QStringList list_formats;  // "bullet" / "number", one per application
    int saves = 0;
    bool visible = false;
    int started = 0;           // instances Dispatch made
    bool quit_called = false;

    // For the model's objects: logs `call`, throws when its member is scripted to fail.
    void act(const QString& call);

private:
    mutable std::recursive_mutex mutex_;
    QStringList log_;
};

class FakePowerPoint : public PowerPointAutomation {
public:
    struct SlideModel {
        int id = 0;  // slides the tools add get their own
        int layout = 0;
        QString title, body;
    };

    bool available() override;
    QString backend_name() const override { return QStringLiteral("fake PowerPoint"); }
    void prepare_thread() override;
    std::shared_ptr<PowerPointApplication> running() override;

    std::recursive_mutex& lock() { return mutex_; }
    QStringList log() const;
    void clear_log();

    bool is_available = true;
    bool is_running = true;
    bool has_presentation = true;
    std::map<QString, QString> fail;

    std::vector<SlideModel> slides;  // in position order
    int saves = 0;

    void act(const QString& call);

private:
    mutable std::recursive_mutex mutex_;
    QStringList log_;
};

WordAutomation& word_automation();
void set_word_automation(WordAutomation* automation);  // nullptr restores the system one
PowerPointAutomation& powerpoint_automation();
void set_powerpoint_automation(PowerPointAutomation* automation);

}  // namespace zuvo::platform

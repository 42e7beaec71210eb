#pragma once
#include "zuvo/office_word.h"

namespace zuvo::platform {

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

}  // namespace zuvo::platform

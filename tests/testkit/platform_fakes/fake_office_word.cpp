#include "zuvo_test/fake_office_word.h"

#include <functional>

namespace zuvo::platform {

namespace {

QString quoted(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }
QString truth(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }
QString number(double v) { return v == double(static_cast<long long>(v)) ? QString::number(static_cast<long long>(v)) : QString::number(v); }

// The member a logged call names: the text before " = " or "(".
QString member_of(const QString& call) {
    int end = call.size();
    const int eq = call.indexOf(QStringLiteral(" = "));
    const int paren = call.indexOf(QLatin1Char('('));
    if (eq >= 0) end = std::min(end, eq);
    if (paren >= 0) end = std::min(end, paren);
    return call.left(end);
}

const char* const kNoCollectionMember = "The requested member of the collection does not exist.";

// ---- the fake Word's objects ----

class FakeWordStyle : public WordStyle {
public:
    explicit FakeWordStyle(QString n) : name_(std::move(n)) {}
    QString name() const override { return name_; }

private:
    QString name_;
};

class FakeWordFont : public WordFont {
public:
    FakeWordFont(FakeWord* w, QString path, std::function<FakeWord::Font&()> target) : w_(w), path_(std::move(path)), target_(std::move(target)) {}
    void set_bold(bool on) override { set(QStringLiteral(".Bold = ") + truth(on), [on](FakeWord::Font& f) { f.bold = on; }); }
    void set_italic(bool on) override { set(QStringLiteral(".Italic = ") + truth(on), [on](FakeWord::Font& f) { f.italic = on; }); }
    void set_size(double points) override { set(QStringLiteral(".Size = ") + number(points), [points](FakeWord::Font& f) { f.size = points; }); }
    void set_color(long long colour) override { set(QStringLiteral(".Color = ") + QString::number(colour), [colour](FakeWord::Font& f) { f.color = colour; }); }

private:
    void set(const QString& what, const std::function<void(FakeWord::Font&)>& change) {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(path_ + what);
        change(target_());
    }
    FakeWord* w_;
    QString path_;
    std::function<FakeWord::Font&()> target_;
};

class FakeWordRange : public WordRange {
public:
    FakeWordRange(FakeWord* w, QString path, std::function<FakeWord::Font&()> font, std::function<QString*()> text)
        : w_(w), path_(std::move(path)), font_(std::move(font)), text_(std::move(text)) {}
    QString path() const { return path_; }
    void set_text(const QString& text) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(path_ + QStringLiteral(".Text = ") + quoted(text));
        if (QString* t = text_()) *t = text;
    }
    std::shared_ptr<WordFont> font() override { return std::make_shared<FakeWordFont>(w_, path_ + QStringLiteral(".Font"), font_); }
    void apply_bullet_default() override { apply(QStringLiteral("ApplyBulletDefault"), QStringLiteral("bullet")); }
    void apply_number_default() override { apply(QStringLiteral("ApplyNumberDefault"), QStringLiteral("number")); }

private:
    void apply(const QString& member, const QString& kind) {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(path_ + QStringLiteral(".ListFormat.") + member + QStringLiteral("()"));
        w_->list_formats << kind;
    }
    FakeWord* w_;
    QString path_;
    std::function<FakeWord::Font&()> font_;
    std::function<QString*()> text_;
};

class FakeWordCell : public WordCell {
public:
    FakeWordCell(FakeWord* w, size_t table, int row, int column) : w_(w), table_(table), row_(row), column_(column) {}
    std::shared_ptr<WordRange> range() override {
        FakeWord* w = w_;
        const size_t t = table_;
        const int r = row_ - 1, c = column_ - 1;
        return std::make_shared<FakeWordRange>(
            w, path() + QStringLiteral(".Range"), [w, t, r, c]() -> FakeWord::Font& { return w->tables[t].cells[size_t(r)][size_t(c)].font; },
            [w, t, r, c]() -> QString* { return &w->tables[t].cells[size_t(r)][size_t(c)].text; });
    }
    void set_shading(long long colour) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(path() + QStringLiteral(".Shading.BackgroundPatternColor = ") + QString::number(colour));
        w_->tables[table_].cells[size_t(row_ - 1)][size_t(column_ - 1)].shading = colour;
    }

private:
    QString path() const { return QStringLiteral("Table.Cell(%1, %2)").arg(row_).arg(column_); }
    FakeWord* w_;
    size_t table_;
    int row_, column_;
};

class FakeWordTable : public WordTable {
public:
    FakeWordTable(FakeWord* w, size_t index) : w_(w), index_(index) {}
    void set_borders(bool enable) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(QStringLiteral("Table.Borders.Enable = ") + truth(enable));
        w_->tables[index_].borders = enable;
    }
    std::shared_ptr<WordCell> cell(int row, int column) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        const FakeWord::Table& t = w_->tables[index_];
        if (row < 1 || column < 1 || row > t.rows || column > t.columns) throw OfficeError(kNoCollectionMember);
        return std::make_shared<FakeWordCell>(w_, index_, row, column);
    }

private:
    FakeWord* w_;
    size_t index_;
};

class FakeWordFind : public WordFind {
public:
    explicit FakeWordFind(FakeWord* w) : w_(w) {}
    void clear_formatting() override { act(QStringLiteral("Selection.Find.ClearFormatting()")); }
    void clear_replacement_formatting() override { act(QStringLiteral("Selection.Find.Replacement.ClearFormatting()")); }
    void set_text(const QString& text) override {
        act(QStringLiteral("Selection.Find.Text = ") + quoted(text));
        text_ = text;
    }
    void set_forward(bool on) override { act(QStringLiteral("Selection.Find.Forward = ") + truth(on)); }
    void set_match_case(bool on) override {
        act(QStringLiteral("Selection.Find.MatchCase = ") + truth(on));
        match_case_ = on;
    }
    bool execute() override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(QStringLiteral("Selection.Find.Execute()"));
        if (text_.isEmpty()) return false;
        const int at = w_->text.indexOf(text_, w_->cursor, match_case_ ? Qt::CaseSensitive : Qt::CaseInsensitive);
        if (at < 0) return false;
        w_->selected = w_->text.mid(at, text_.size());
        w_->cursor = at + text_.size();
        return true;
    }

private:
    void act(const QString& call) {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(call);
    }
    FakeWord* w_;
    QString text_;
    bool match_case_ = false;
};

class FakeWordSelection : public WordSelection {
public:
    explicit FakeWordSelection(FakeWord* w) : w_(w) {}
    void set_style(const std::shared_ptr<WordStyle>& style) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        const QString name = style ? style->name() : QString();
        w_->act(QStringLiteral("Selection.Style = ") + quoted(name));
        w_->style = name;
    }
    std::shared_ptr<WordFont> font() override {
        FakeWord* w = w_;
        return std::make_shared<FakeWordFont>(w, QStringLiteral("Selection.Font"), [w]() -> FakeWord::Font& { return w->font; });
    }
    void type_text(const QString& text) override { insert(QStringLiteral("Selection.TypeText(") + quoted(text) + ')', text); }
    void type_paragraph() override { insert(QStringLiteral("Selection.TypeParagraph()"), QStringLiteral("\r")); }
    std::shared_ptr<WordRange> range() override {
        FakeWord* w = w_;
        return std::make_shared<FakeWordRange>(w, QStringLiteral("Selection.Range"), [w]() -> FakeWord::Font& { return w->font; },
                                               []() -> QString* { return nullptr; });
    }
    std::shared_ptr<WordTable> add_table(const std::shared_ptr<WordRange>& at, long long rows, long long columns) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        const auto* r = dynamic_cast<const FakeWordRange*>(at.get());
        w_->act(QStringLiteral("Selection.Tables.Add(%1, %2, %3)").arg(r ? r->path() : QStringLiteral("?")).arg(rows).arg(columns));
        if (columns < 1 || columns > 63) throw OfficeError("The number must be between 1 and 63.");
        if (rows < 1 || rows > 32767) throw OfficeError("The number must be between 1 and 32767.");
        FakeWord::Table t;
        t.rows = rows;
        t.columns = columns;
        t.cells.assign(size_t(rows), std::vector<FakeWord::Cell>(size_t(columns)));
        w_->tables.push_back(std::move(t));
        return std::make_shared<FakeWordTable>(w_, w_->tables.size() - 1);
    }
    std::shared_ptr<WordFind> find() override { return std::make_shared<FakeWordFind>(w_); }
    long long information(int item) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(QStringLiteral("Selection.Information(%1)").arg(item));
        return item == 3 ? w_->page : item == 10 ? w_->line : item == 16 ? w_->column : 0;
    }

private:
    void insert(const QString& call, const QString& text) {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(call);
        w_->text.insert(w_->cursor, text);
        w_->cursor += text.size();
    }
    FakeWord* w_;
};

class FakeWordDocument : public WordDocument {
public:
    FakeWordDocument(FakeWord* w, QString path) : w_(w), path_(std::move(path)) {}
    std::shared_ptr<WordStyle> style(const QString& name) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(path_ + QStringLiteral(".Styles(") + quoted(name) + ')');
        if (!w_->styles.contains(name)) throw OfficeError(kNoCollectionMember);
        return std::make_shared<FakeWordStyle>(name);
    }
    void save() override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(path_ + QStringLiteral(".Save()"));
        ++w_->saves;
    }
    long long compute_statistics(int item) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(path_ + QStringLiteral(".ComputeStatistics(%1)").arg(item));
        return item == 2 ? w_->pages : 0;
    }
    QString content_text() override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(path_ + QStringLiteral(".Content.Text"));
        return w_->text;
    }
    void close() override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(path_ + QStringLiteral(".Close()"));
        w_->has_document = false;
    }

private:
    FakeWord* w_;
    QString path_;
};

class FakeWordApplication : public WordApplication {
public:
    explicit FakeWordApplication(FakeWord* w) : w_(w) {}
    void set_visible(bool visible) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(QStringLiteral("Visible = ") + truth(visible));
        w_->visible = visible;
    }
    std::shared_ptr<WordDocument> active_document() override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(QStringLiteral("ActiveDocument"));
        if (!w_->has_document) throw OfficeError("This command is not available because no document is open.");
        return std::make_shared<FakeWordDocument>(w_, QStringLiteral("ActiveDocument"));
    }
    std::shared_ptr<WordSelection> selection() override { return std::make_shared<FakeWordSelection>(w_); }
    std::shared_ptr<WordDocument> open_document(const QString& absolute_path) override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(QStringLiteral("Documents.Open(") + quoted(absolute_path) + ')');
        const auto f = w_->files.find(absolute_path);
        if (f == w_->files.end()) throw OfficeError("Sorry, we couldn't find your file.");
        w_->has_document = true;
        w_->text = f->second;
        w_->cursor = 0;
        return std::make_shared<FakeWordDocument>(w_, QStringLiteral("Document"));
    }
    void quit() override {
        std::lock_guard<std::recursive_mutex> lock(w_->lock());
        w_->act(QStringLiteral("Quit()"));
        w_->quit_called = true;
        w_->is_running = false;
    }

private:
    FakeWord* w_;
};

// ---- the fake PowerPoint's objects ----

class FakeSlideText : public SlideTextRange {
public:
    FakeSlideText(FakePowerPoint* p, QString path, std::function<QString*()> target) : p_(p), path_(std::move(path)), target_(std::move(target)) {}
    void set_text(const QString& text) override {
        std::lock_guard<std::recursive_mutex> lock(p_->lock());
        p_->act(path_ + QStringLiteral(".Text = ") + quoted(text));
        if (QString* t = target_()) *t = text;
    }
    void insert_after(const QString& text) override {
        std::lock_guard<std::recursive_mutex> lock(p_->lock());
        p_->act(path_ + QStringLiteral(".InsertAfter(") + quoted(text) + ')');
        if (QString* t = target_()) *t += text;
    }

private:
    FakePowerPoint* p_;
    QString path_;
    std::function<QString*()> target_;
};

class FakeSlide : public Slide {
public:
    FakeSlide(FakePowerPoint* p, int id) : p_(p), id_(id) {}
    std::shared_ptr<SlideTextRange> title_text() override {
        return std::make_shared<FakeSlideText>(p_, QStringLiteral("Slide.Shapes.Title.TextFrame.TextRange"), [id = id_, p = p_]() { return field(p, id, true); });
    }
    std::shared_ptr<SlideTextRange> shape_text(int index) override {
        if (index != 2) throw OfficeError("Shapes (unknown member) : Integer out of range.");
        return std::make_shared<FakeSlideText>(p_, QStringLiteral("Slide.Shapes(2).TextFrame.TextRange"), [id = id_, p = p_]() { return field(p, id, false); });
    }

private:
    // The slide's text while it is still in the deck.
    static QString* field(FakePowerPoint* p, int id, bool title) {
        for (auto& s : p->slides)
            if (s.id == id) return title ? &s.title : &s.body;
        return nullptr;
    }
    FakePowerPoint* p_;
    int id_;
};

class FakePresentation : public Presentation {
public:
    explicit FakePresentation(FakePowerPoint* p) : p_(p) {}
    long long slide_count() override {
        std::lock_guard<std::recursive_mutex> lock(p_->lock());
        p_->act(QStringLiteral("ActivePresentation.Slides.Count"));
        return static_cast<long long>(p_->slides.size());
    }
    std::shared_ptr<Slide> add_slide(long long index, int layout) override {
        std::lock_guard<std::recursive_mutex> lock(p_->lock());
        p_->act(QStringLiteral("ActivePresentation.Slides.Add(%1, %2)").arg(index).arg(layout));
        const long long n = static_cast<long long>(p_->slides.size());
        if (index < 1 || index > n + 1)
            throw OfficeError(QStringLiteral("Slides.Add : Integer out of range. %1 is not in the valid range of 1 to %2.").arg(index).arg(n + 1).toStdString());
        FakePowerPoint::SlideModel s;
        s.layout = layout;
        for (const auto& other : p_->slides) s.id = std::max(s.id, other.id);
        ++s.id;
        p_->slides.insert(p_->slides.begin() + (index - 1), s);
        return std::make_shared<FakeSlide>(p_, s.id);
    }
    void save() override {
        std::lock_guard<std::recursive_mutex> lock(p_->lock());
        p_->act(QStringLiteral("ActivePresentation.Save()"));
        ++p_->saves;
    }

private:
    FakePowerPoint* p_;
};

class FakePowerPointApplication : public PowerPointApplication {
public:
    explicit FakePowerPointApplication(FakePowerPoint* p) : p_(p) {}
    std::shared_ptr<Presentation> active_presentation() override {
        std::lock_guard<std::recursive_mutex> lock(p_->lock());
        p_->act(QStringLiteral("ActivePresentation"));
        if (!p_->has_presentation) throw OfficeError("Application.ActivePresentation : Invalid request.  There is no active presentation.");
        return std::make_shared<FakePresentation>(p_);
    }

private:
    FakePowerPoint* p_;
};

}  // namespace

// ---- FakeWord ----

bool FakeWord::available() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return is_available;
}

void FakeWord::act(const QString& call) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    log_ << call;
    const auto f = fail.find(member_of(call));
    if (f != fail.end()) throw OfficeError(f->second.toStdString());
}

void FakeWord::prepare_thread() { act(QStringLiteral("CoInitialize()")); }

std::shared_ptr<WordApplication> FakeWord::running() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    act(QStringLiteral("GetActiveObject('Word.Application')"));
    return is_running ? std::make_shared<FakeWordApplication>(this) : nullptr;
}

std::shared_ptr<WordApplication> FakeWord::create() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    act(QStringLiteral("Dispatch('Word.Application')"));
    if (!can_start) throw OfficeError("Invalid class string");
    ++started;
    is_running = true;
    has_document = false;
    visible = false;
    return std::make_shared<FakeWordApplication>(this);
}

QStringList FakeWord::log() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return log_;
}

void FakeWord::clear_log() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    log_.clear();
}

// ---- FakePowerPoint ----

bool FakePowerPoint::available() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return is_available;
}

void FakePowerPoint::act(const QString& call) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    log_ << call;
    const auto f = fail.find(member_of(call));
    if (f != fail.end()) throw OfficeError(f->second.toStdString());
}

void FakePowerPoint::prepare_thread() { act(QStringLiteral("CoInitialize()")); }

std::shared_ptr<PowerPointApplication> FakePowerPoint::running() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    act(QStringLiteral("GetActiveObject('PowerPoint.Application')"));
    return is_running ? std::make_shared<FakePowerPointApplication>(this) : nullptr;
}

QStringList FakePowerPoint::log() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return log_;
}

void FakePowerPoint::clear_log() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    log_.clear();
}

}  // namespace zuvo::platform

#include "skelda/api_key_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "oraclet/oraclet.h"
#include "skelda/icons.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/async.h"
#include "zuvo/endpoints.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace skelda {

namespace {
const char* const DEFAULT_KEY_PAGE = "https://aistudio.google.com/app/apikey";
}

QString ApiKeySetupDialog::key_page_url() {
    const QString url = zuvo::endpoint(QStringLiteral("gemini_key_page"));
    return url.isEmpty() ? QString::fromLatin1(DEFAULT_KEY_PAGE) : url;
}

ApiKeySetupDialog::ApiKeySetupDialog(QWidget* parent, const QString& current_api_key, const QString& key_source)
    : QDialog(parent) {
    load_fonts();
    setWindowTitle(QStringLiteral("ZUVO — Gemini API Key"));
    setModal(true);
    setFixedWidth(580);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    _current = zuvo::strip(current_api_key);
    _source = zuvo::strip(key_source);
    _busy = false;
    setStyleSheet(QStringLiteral("QDialog{background:") + T.bg +
                  QStringLiteral(";}QLabel{background:transparent;color:#EDEBF0;") + F(400, 13) + QStringLiteral("}"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(30, 28, 30, 24);
    root->setSpacing(16);

    // Header.
    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    auto* icon = new QLabel;
    icon->setPixmap(svg_pixmap(QStringLiteral("shield"), T.red, 40, 1.5));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Gemini API Key"));
    title->setStyleSheet(QStringLiteral("color:#fff;") + F(800, 24));
    auto* sub = new QLabel(QStringLiteral("ZUVO ki voice, vision aur Website Studio is key se chalte hain."));
    sub->setStyleSheet(QStringLiteral("color:") + T.muted + QStringLiteral(";") + F(400, 12));
    sub->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(sub);
    head->addLayout(texts, 1);
    root->addLayout(head);

    // Steps.
    auto* steps = new QFrame;
    steps->setObjectName(QStringLiteral("steps"));
    steps->setStyleSheet(QStringLiteral("#steps{background:rgba(255,255,255,0.04);border:1px solid ") + T.line +
                         QStringLiteral(";border-radius:14px;}QLabel{border:none;}"));
    auto* sbox = new QVBoxLayout(steps);
    sbox->setContentsMargins(18, 14, 18, 14);
    sbox->setSpacing(10);
    const std::pair<const char*, QString> rows[] = {
        {"1", QStringLiteral("Google AI Studio kholo aur  <b>Create API key</b>  dabao (free hai).")},
        {"2", QStringLiteral("Key copy karke neeche paste karo.")},
        {"3", QStringLiteral("<b>Test key</b> dabake check karo, phir <b>Save</b>.")},
    };
    for (const auto& [num, text] : rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* badge = new QLabel(QString::fromLatin1(num));
        badge->setFixedSize(26, 26);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("background:rgba(255,46,67,0.22);border:1px solid ") + T.line_red +
                             QStringLiteral(";border-radius:13px;color:#fff;") + F(600, 12));
        auto* lbl = new QLabel(text);
        lbl->setTextFormat(Qt::RichText);
        lbl->setWordWrap(true);
        row->addWidget(badge);
        row->addWidget(lbl, 1);
        sbox->addLayout(row);
    }
    const QString page = key_page_url();
    link_b = pill(QStringLiteral("Free key lo — ") + QUrl(page).host(), QStringLiteral("external"), QStringLiteral("ghost"), 36);
    connect(link_b, &QPushButton::clicked, this, [page] { QDesktopServices::openUrl(QUrl(page)); });
    sbox->addWidget(link_b, 0, Qt::AlignLeft);
    root->addWidget(steps);

    cur = new QLabel;
    cur->setTextFormat(Qt::RichText);
    cur->setWordWrap(true);  // a long file path as the key's source
    root->addWidget(cur);
    _paint_current();

    // Key row.
    auto* keyrow = new QHBoxLayout;
    keyrow->setSpacing(8);
    edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    edit->setFixedHeight(46);
    edit->setPlaceholderText(QStringLiteral("AIza… yahan paste karo"));
    edit->setStyleSheet(QStringLiteral("QLineEdit{background:rgba(255,255,255,0.05);color:#fff;border:1px solid "
                                       "rgba(255,255,255,0.16);border-radius:12px;padding:0 14px;") +
                        F(500, 14) + QStringLiteral("selection-background-color:") + T.red +
                        QStringLiteral(";}QLineEdit:focus{border:1px solid ") + T.red + QStringLiteral(";}"));
    show_b = pill(QStringLiteral("Show"), QString(), QStringLiteral("ghost"), 46);
    show_b->setFixedWidth(78);
    paste_b = pill(QStringLiteral("Paste"), QStringLiteral("file"), QStringLiteral("ghost"), 46);
    paste_b->setFixedWidth(104);
    keyrow->addWidget(edit, 1);
    keyrow->addWidget(show_b);
    keyrow->addWidget(paste_b);
    root->addLayout(keyrow);

    result = new QLabel;
    result->setTextFormat(Qt::PlainText);  // carries text from the service
    result->setWordWrap(true);
    result->setMinimumHeight(20);
    root->addWidget(result);

    auto* btns = new QHBoxLayout;
    btns->setSpacing(10);
    test_b = pill(QStringLiteral("Test key"), QStringLiteral("check"), QStringLiteral("ghost"), 44);
    cancel_b = pill(QStringLiteral("Cancel"), QString(), QStringLiteral("ghost"), 44);
    save_b = pill(QStringLiteral("Save key"), QStringLiteral("check"), QStringLiteral("primary"), 44);
    save_b->setDefault(true);
    btns->addWidget(test_b);
    btns->addStretch(1);
    btns->addWidget(cancel_b);
    btns->addWidget(save_b);
    root->addLayout(btns);

    connect(show_b, &QPushButton::clicked, this, &ApiKeySetupDialog::_toggle_show);
    connect(paste_b, &QPushButton::clicked, this, &ApiKeySetupDialog::_paste);
    connect(test_b, &QPushButton::clicked, this, &ApiKeySetupDialog::_test);
    connect(cancel_b, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_b, &QPushButton::clicked, this, &QDialog::accept);
    connect(edit, &QLineEdit::textChanged, this, &ApiKeySetupDialog::_changed);
    connect(this, &ApiKeySetupDialog::_tested, this, &ApiKeySetupDialog::_show_result);
    _changed();
    QTimer::singleShot(0, edit, [e = edit] { e->setFocus(); });
}

QString ApiKeySetupDialog::_mask(const QString& k) {
    const int n = zuvo::len_chars(k);
    if (n <= 10) return QString(n, QChar(0x2022));
    return zuvo::cut_chars(k, 4) + QString(10, QChar(0x2022)) + zuvo::last_chars(k, 4);
}

void ApiKeySetupDialog::_paint_current() {
    if (!_current.isEmpty() && !_source.isEmpty()) {
        cur->setText(QStringLiteral("<span style=\"color:") + T.green +
                     QStringLiteral("\">●</span>&nbsp; Key: <b>") + _mask(_current).toHtmlEscaped() +
                     QStringLiteral("</b> — ") + _source.toHtmlEscaped() + QStringLiteral(" <span style=\"color:") +
                     T.muted + QStringLiteral("\">(naya paste karoge to badal jayegi)</span>"));
    } else if (!_current.isEmpty()) {
        cur->setText(QStringLiteral("<span style=\"color:") + T.green +
                     QStringLiteral("\">●</span>&nbsp; Saved key: <b>") + _mask(_current).toHtmlEscaped() +
                     QStringLiteral("</b> <span style=\"color:") + T.muted +
                     QStringLiteral("\">(naya paste karoge to badal jayegi)</span>"));
    } else {
        cur->setText(QStringLiteral("<span style=\"color:#F5C542\">●</span>&nbsp; Abhi koi key set nahi hai."));
    }
}

QString ApiKeySetupDialog::get_api_key() const {
    QString k = zuvo::strip_chars(zuvo::strip(edit->text()), QStringLiteral("\"'"));
    k.remove(QLatin1Char(' '));
    return k;
}

void ApiKeySetupDialog::_changed() {
    const bool enabled = zuvo::len_chars(get_api_key()) >= 20 && !_busy;
    save_b->setEnabled(enabled);
    test_b->setEnabled(enabled);
    result->setText(QString());
}

void ApiKeySetupDialog::_toggle_show() {
    if (edit->echoMode() == QLineEdit::Password) {
        edit->setEchoMode(QLineEdit::Normal);
        show_b->setText(QStringLiteral("Hide"));
    } else {
        edit->setEchoMode(QLineEdit::Password);
        show_b->setText(QStringLiteral("Show"));
    }
}

void ApiKeySetupDialog::_paste() { edit->setText(zuvo::strip(QApplication::clipboard()->text())); }

std::pair<bool, QString> ApiKeySetupDialog::_judge_error(const QString& msg) {
    // A rejected key stays rejected even when the service's text mentions quota.
    if (msg.contains(QLatin1String("API key not valid")) || msg.contains(QLatin1String("API_KEY_INVALID")) ||
        msg.contains(QLatin1String("HTTP 400")) || msg.contains(QLatin1String("HTTP 403")))
        return {false, QStringLiteral("✗ Key galat hai — dobara copy karke paste karo.")};
    if (msg.contains(QLatin1String("429")) || msg.toLower().contains(QLatin1String("quota")))
        return {true, QStringLiteral("✓ Key sahi hai, par abhi free quota khatam hai (kuch ghante baad reset hoga).")};
    return {false, QStringLiteral("✗ Check nahi ho paya: ") + zuvo::cut_chars(msg, 140)};
}

void ApiKeySetupDialog::_test() {
    const QString key = get_api_key();
    if (key.isEmpty() || _busy) return;
    _busy = true;
    test_b->setText(QStringLiteral("  Testing…"));
    test_b->setEnabled(false);
    result->setStyleSheet(QStringLiteral("color:") + T.muted + QStringLiteral(";") + F(400, 12));
    result->setText(QStringLiteral("Gemini se check ho raha hai…"));

    using Outcome = std::pair<bool, QString>;
    // The outcome reaches this dialog only while it exists; a late one is dropped.
    zuvo::run_async<Outcome>(
        this,
        [key]() -> Outcome {
            try {
                const zuvo::Json payload = {{"contents", {{{"parts", {{{"text", "Reply with: ok"}}}}}}}};
                const auto answer = oraclet::generate(payload, key, 25);
                return {true, QStringLiteral("✓ Key sahi hai  (") + zuvo::qs(answer.second) + QStringLiteral(")")};
            } catch (const oraclet::GeminiError& e) {
                return _judge_error(e.message());
            } catch (const std::exception& e) {
                return {false, QStringLiteral("✗ Network/internet issue: ") +
                                   zuvo::cut_chars(zuvo::scrub_secrets(QString::fromUtf8(e.what())), 120)};
            } catch (...) {
                return {false, QStringLiteral("✗ Network/internet issue: unknown error")};
            }
        },
        [this](Outcome o) { emit _tested(o.first, o.second); });
}

void ApiKeySetupDialog::_show_result(bool ok, const QString& msg) {
    _busy = false;
    test_b->setText(QStringLiteral("  Test key"));
    _changed_keep(ok, msg);
}

void ApiKeySetupDialog::_changed_keep(bool ok, const QString& msg) {
    const bool enabled = zuvo::len_chars(get_api_key()) >= 20;
    save_b->setEnabled(enabled);
    test_b->setEnabled(enabled);
    result->setStyleSheet(QStringLiteral("color:") + (ok ? T.green : QStringLiteral("#FF8A98")) + QStringLiteral(";") +
                          F(500, 12));
    result->setText(msg);
}

}  // namespace skelda
#include "skelda/moc_api_key_dialog.cpp"

// Steam's install dialog: the drive with the most free space chosen and confirmed through UI
// Automation, or by clicks and a typed drive letter when that fails.
#include <QRegularExpression>
#include <cmath>

#include "internal.h"
#include "ruxbane.h"
#include "zuvo/clock.h"
#include "zuvo/drives.h"
#include "zuvo/system_query.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"

namespace ruxbane {

using namespace detail;
namespace P = zuvo::platform;

const QStringList& INSTALL_KEYWORDS() {
    static const QStringList k = {"install", "yükle", "next", "ileri", "ok", "tamam"};
    return k;
}

std::optional<Drive> _find_best_drive() {
    std::optional<Drive> best;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString letter(QLatin1Char{c});
        const QString root = letter + QStringLiteral(":\\");
        try {
            // The folder standing for the root (the root itself on Windows).
            const QString folder = P::drives().root_path(QLatin1Char(c));
            if (folder.isEmpty() || !exists(folder)) continue;
            const double gb = double(P::system_query().disk_usage(folder).free) / 1073741824.0;
            if (gb > 0 && (!best || gb > best->free_gb)) best = Drive{letter, root, gb};
        } catch (const std::exception&) {
            // a drive that cannot be read is skipped
        }
    }
    return best;
}

static QString upper(const QString& t) { return t.toUpper(); }

static QString text_of(P::UiAutomation& ua, ElementId e) {
    const auto t = ua.window_text(e);
    return t ? *t : QString();
}

// An entry names the drive by "D:" or by the letter standing alone, never by a letter inside a
// word ("Local Disk (C:)" is not drive D).
static bool names_drive(const QString& text, const QString& letter) {
    return text.contains(letter + QLatin1Char(':')) || contains_words(text, letter);
}

bool _select_drive_in_dialog(ElementId dialog, const QString& drive_letter) {
    auto& ua = P::ui_automation();
    const QString key = upper(drive_letter);
    for (const char* type_name : {"ListItem", "RadioButton"}) {
        const QString type = QString::fromLatin1(type_name);
        try {
            for (ElementId e : ua.descendants(dialog, type))
                if (names_drive(upper(text_of(ua, e)), key)) {
                    ua.click(e);
                    say(QStringLiteral("✅ Sürücü seçildi (%1): %2").arg(type, text_of(ua, e)));
                    return true;
                }
        } catch (const std::exception&) {
            // this kind cannot be listed; the next is tried
        }
    }
    try {
        for (ElementId box : ua.descendants(dialog, QStringLiteral("ComboBox"))) {
            try {
                ua.expand(box);
                zuvo::clock().sleep(0.15);
                const QStringList items = ua.items(box);
                for (int i = 0; i < items.size(); ++i)
                    if (names_drive(upper(items[i]), key)) {
                        ua.select_item(box, i);
                        return true;
                    }
                ua.collapse(box);
            } catch (const std::exception&) {
                // this box does not list drives; the next one is tried
            }
        }
    } catch (const std::exception&) {
        // falls back to the search over every element below
    }
    try {
        for (ElementId e : ua.descendants(dialog, QString())) {
            const QString t = upper(text_of(ua, e));
            if (t.contains(key + QLatin1Char(':')) && zuvo::len_chars(t) < 80) {
                ua.click(e);
                return true;
            }
        }
    } catch (const std::exception&) {
        // false: no drive was picked
    }
    return false;
}

bool _click_button(ElementId window, const QStringList& keywords) {
    auto& ua = P::ui_automation();
    std::vector<ElementId> buttons;
    try {
        buttons = ua.descendants(window, QStringLiteral("Button"));
    } catch (const std::exception&) {
        return false;
    }
    for (ElementId b : buttons) {
        try {
            const QString t = zuvo::strip(text_of(ua, b).toLower());
            // Whole words only, and never a button that removes the game.
            if (t.contains(QLatin1String("uninstall"))) continue;
            bool match = false;
            for (const QString& k : keywords)
                if (t == k || contains_words(t, k)) match = true;
            if (!match) continue;
            ua.click(b);
            return true;
        } catch (const std::exception&) {
            // this button cannot be read; the next one is tried
        }
    }
    return false;
}

static const QStringList MARKERS = {"C:", "D:", "E:", "F:", "INSTALL", "YÜKLE"};

static std::optional<ElementId> find_dialog() {
    auto& ua = P::ui_automation();
    static const QRegularExpression title(QStringLiteral("(?i)(install|yükle|steam)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    for (int attempt = 0; attempt < 40; ++attempt) {
        zuvo::clock().sleep(0.5);
        std::vector<P::WindowInfo> windows;
        try {
            windows = P::window_system().list();
        } catch (const std::exception&) {
            continue;
        }
        for (const auto& w : windows) {
            if (!w.visible || !title.match(w.title).hasMatch()) continue;
            try {
                const ElementId e = ua.window_element(w.id);
                const QRect r = w.rect;
                if (r.width() <= 300 || r.height() <= 200) continue;
                QStringList texts;
                for (ElementId d : ua.descendants(e, QString())) {
                    const QString t = text_of(ua, d);
                    if (!t.isEmpty()) texts << t;
                }
                const QString joined = upper(texts.join(QLatin1Char(' ')));
                for (const QString& m : MARKERS)
                    if (joined.contains(m)) return e;
            } catch (const std::exception&) {
                // this window cannot be read; the next one is tried
            }
        }
    }
    return std::nullopt;
}

QString _handle_install_dialog(const QString& game_name) {
    const auto drive = _find_best_drive();
    if (!drive) return QStringLiteral("Install dialog opened for '%1'. Could not detect drives.").arg(game_name);
    const QString drive_text = drive->letter + QLatin1Char(':');
    say(QStringLiteral("🏆 Hedef sürücü: %1 (%2 GB boş)")
            .arg(drive_text, zuvo::qs(zuvo::format_fixed(drive->free_gb, 1))));
    auto& ua = P::ui_automation();
    if (!ua.available()) return _handle_install_dialog_by_input(game_name, *drive);
    // The handler runs on a thread of its own: set it up for UI Automation for this pass.
    struct ThreadSetup {
        P::UiAutomation& ua;
        bool owned;
        ~ThreadSetup() {
            if (owned) ua.end_thread();
        }
    } setup{ua, false};
    try {
        setup.owned = ua.init_thread();
    } catch (const std::exception&) {
        // without the thread set-up the steps still try; nothing to release
    }
    try {
        const auto dialog = find_dialog();
        if (!dialog) throw std::runtime_error("Dialog bulunamadı");
        ua.set_focus(*dialog);
        zuvo::clock().sleep(0.4);
        const bool selected = _select_drive_in_dialog(*dialog, drive->letter);
        const bool clicked = _click_button(*dialog, INSTALL_KEYWORDS());
        if (clicked && selected)
            return QStringLiteral("Selected %1 and clicked Install for '%2'.").arg(drive_text, game_name);
        if (clicked) return QStringLiteral("Default drive used, but clicked Install for '%1'.").arg(game_name);
        return QStringLiteral("Please click Install manually in Steam for '%1'.").arg(game_name);
    } catch (const std::exception& e) {
        say(QStringLiteral("⚠️ %1 başarısız: %2").arg(ua.backend_name(), what(e)));
        return _handle_install_dialog_by_input(game_name, *drive);
    }
}

QString _handle_install_dialog_by_input(const QString& game_name, const Drive& best_drive) {
    auto& ws = P::window_system();
    auto& input = P::synthetic_input();
    if (!ws.available() || !input.available())
        return QStringLiteral("Install dialog opened for '%1'. Please select '%2:' and click Install manually.")
            .arg(game_name, best_drive.letter);
    // The XTest facility has no fail-safe abort to switch off.
    const QString drive_text = best_drive.letter + QLatin1Char(':');
    std::optional<P::WindowInfo> found;
    for (int attempt = 0; attempt < 30 && !found; ++attempt) {
        zuvo::clock().sleep(0.5);
        for (const auto& w : ws.list()) {
            const QString t = w.title.toLower();
            if ((t.contains(QLatin1String("install")) || t.contains(QLatin1String("steam"))) && w.rect.width() > 300 &&
                w.visible) {
                found = w;
                break;
            }
        }
    }
    if (!found)
        return QStringLiteral("Please select '%1' and click Install in Steam for '%2'.").arg(drive_text, game_name);
    try {
        ws.activate(found->id);
        zuvo::clock().sleep(0.4);
    } catch (const std::exception&) {
        // the dialog is found; bringing it to the front is a nicety
    }
    const QRect r = found->rect;
    auto must = [](const P::InputOutcome& o) {
        if (!o.ok) throw std::runtime_error(zuvo::u8(o.error));
    };
    auto at = [&](double fx, double fy) {
        return QPoint(r.x() + int(std::trunc(r.width() * fx)), r.y() + int(std::trunc(r.height() * fy)));
    };
    must(input.click(at(0.35, 0.45)));
    zuvo::clock().sleep(0.2);
    for (const QChar ch : best_drive.letter) {
        must(input.type_text(QString(ch)));
        zuvo::clock().sleep(0.05);
    }
    zuvo::clock().sleep(0.2);
    must(input.click(at(0.72, 0.88)));
    return QStringLiteral("Attempted drive %1 selection and Install click for '%2'.").arg(drive_text, game_name);
}

}  // namespace ruxbane

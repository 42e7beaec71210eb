// The sending tools: one file by path or by name, the newest of a folder, a search that sends
// a single hit, several paths in turn.
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "internal.h"
#include "pelloway.h"
#include "zuvo/clock.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"

namespace pelloway {

const QString GUI_LIBRARY = QStringLiteral("libxtst6");

namespace {

QString name_of(const QString& path) { return QFileInfo(QDir::cleanPath(path)).fileName(); }

// What a file that vanished under the send gives: an error of the tool, not a reply.
QFileInfo existing(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) throw std::runtime_error("No such file or directory: " + zuvo::u8(path));
    return info;
}

QString not_found(const QString& filename, const QString& folder) {
    QString s = QStringLiteral("❌ File nahi mili");
    if (!filename.isEmpty()) s += QStringLiteral(": '") + filename + QLatin1Char('\'');
    if (!folder.isEmpty()) s += QStringLiteral(" (folder: '") + folder + QStringLiteral("')");
    return s;
}

}  // namespace

QString Pelloway::wa_send_file(const QString& contact, const QString& filepath_in, const QString& filename,
                               const QString& folder, const QString& file_type, const QString& caption) const {
    await_facilities();  // what the load's probe found, on the thread that reads it
    if (!HAS_GUI) return QStringLiteral("❌ %1 install nahi hai").arg(GUI_LIBRARY);
    QString filepath = filepath_in;
    if (filepath.isEmpty()) {
        const QStringList found = _find_files(filename, folder, file_type, false);
        if (found.isEmpty()) return not_found(filename, folder);
        if (found.size() > 1) {
            QStringList lines{QStringLiteral("⚠️ %1 files mili:").arg(found.size()), QString()};
            for (int i = 0; i < found.size() && i < 8; ++i)
                lines << QStringLiteral("  %1. %2").arg(i + 1).arg(name_of(found[i])) << QStringLiteral("     ") + found[i];
            lines << QString() << QStringLiteral("💡 Exact naam batao");
            return lines.join(QLatin1Char('\n'));
        }
        filepath = found.first();
    }
    if (!QFileInfo::exists(filepath)) return QStringLiteral("❌ File nahi mili: ") + filepath;

    const QString name = name_of(filepath);
    const QString size = size_text(existing(filepath).size(), true);
    const QString cant_open = QStringLiteral("❌ WhatsApp nahi khul saka");

    const auto wa = _focus_or_open_wa();
    if (!wa) return cant_open;
    wait(0.8);
    // No key goes anywhere but into the messenger's window.
    const bool search = !zuvo::strip(contact).isEmpty();
    if (search && !in_front(*wa)) return cant_open;
    _wa_search_contact(contact);
    wait(1.0);
    if (!_copy_file_to_clipboard(filepath)) return QStringLiteral("❌ File clipboard mein nahi aayi: ") + name;
    wait(0.5);
    if (!search && !in_front(*wa)) return cant_open;

    auto& input = zuvo::platform::synthetic_input();
    const QSize screen = input.screen_size();
    const QPoint box(int(screen.width() * 0.6), int(screen.height() * 0.92));
    if (const auto o = input.click(box); !o.ok) throw std::runtime_error("click: " + zuvo::u8(o.error));
    wait(0.5);
    press_key(QStringLiteral("ctrl+v"));
    wait(2.5);
    if (!caption.isEmpty()) {
        _set_clip(caption);
        wait(0.3);
        press_key(QStringLiteral("ctrl+v"));
        wait(0.5);
    }
    press_key(QStringLiteral("enter"));
    wait(1.2);

    QStringList lines{QStringLiteral("✅ File bhej di!"), QStringLiteral("   📎 %1 (%2)").arg(name, size),
                      QStringLiteral("   👤 To: ") + contact};
    if (!caption.isEmpty()) lines << QStringLiteral("   💬 Caption: ") + caption;
    return lines.join(QLatin1Char('\n'));
}

QString Pelloway::wa_send_newest_file(const QString& contact, const QString& folder, const QString& file_type,
                                      const QString& caption) const {
    const QStringList found = _find_files(QString(), folder, file_type, true);
    if (found.isEmpty()) return QStringLiteral("❌ %1 mein koi %2 file nahi mili").arg(folder, file_type);
    return wa_send_file(contact, found.first(), QString(), QString(), QString(), caption);
}

QString Pelloway::find_and_send_file(const QString& contact, const QString& filename, const QString& folder,
                                     const QString& file_type, const QString& caption, bool newest) const {
    if (newest) return wa_send_newest_file(contact, folder, file_type, caption);
    const QStringList found = _find_files(filename, folder, file_type, false);
    if (found.isEmpty()) {
        QString first = not_found(filename, folder);
        if (!file_type.isEmpty()) first += QStringLiteral(" (type: ") + file_type + QLatin1Char(')');
        QStringList drives;
        for (const Drive& d : _get_all_drives()) drives << d.text;
        return first + QStringLiteral("\n   Searched: ") + drives.join(", ") + QStringLiteral("\n💡 Sahi naam ya folder batao");
    }
    if (found.size() == 1) return wa_send_file(contact, found.first(), QString(), QString(), QString(), caption);
    QStringList lines{QStringLiteral("📁 %1 files mili:").arg(found.size()), QString()};
    for (int i = 0; i < found.size() && i < 8; ++i) {
        lines << QStringLiteral("  %1. %2 (%3)").arg(i + 1).arg(name_of(found[i]), date_text(existing(found[i])));
        lines << QStringLiteral("     ") + found[i];
    }
    lines << QString() << QStringLiteral("💡 Exact naam batao ya 'sabse naya wali bhejo' bolo");
    return lines.join(QLatin1Char('\n'));
}

QString Pelloway::wa_send_multiple_files(const QString& contact, const QStringList& filepaths,
                                         const QString& caption) const {
    if (filepaths.isEmpty()) return QStringLiteral("❌ Koi file path nahi diya");
    QStringList replies;
    for (int i = 0; i < filepaths.size(); ++i) {
        replies << wa_send_file(contact, filepaths[i], QString(), QString(), QString(), i == 0 ? caption : QString());
        wait(1.5);
    }
    return replies.join(QLatin1Char('\n'));
}

}  // namespace pelloway

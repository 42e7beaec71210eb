#include <QHash>
#include <atomic>

#include "input_keys.h"
#include "zuvo/clock.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/window_system.h"

namespace zuvo::platform {

namespace keys {

unsigned long keysym_of_char(uint cp) {
    if (cp == '\n' || cp == '\r') return 0xff0d;  // Return
    if (cp == '\t') return 0xff09;                // Tab
    if (cp == '\b') return 0xff08;                // BackSpace
    if ((cp >= 0x20 && cp <= 0x7e) || (cp >= 0xa0 && cp <= 0xff)) return cp;
    return 0x01000000UL | cp;
}

std::optional<unsigned long> keysym(const QString& name) {
    static const QHash<QString, unsigned long> table = [] {
        QHash<QString, unsigned long> t;
        auto add = [&t](std::initializer_list<const char*> names, unsigned long ks) {
            for (const char* n : names) t.insert(QString::fromLatin1(n), ks);
        };
        add({"enter", "return"}, 0xff0d);
        add({"tab"}, 0xff09);
        add({"space"}, 0x20);
        add({"backspace"}, 0xff08);
        add({"delete", "del"}, 0xffff);
        add({"esc", "escape"}, 0xff1b);
        add({"up"}, 0xff52);
        add({"down"}, 0xff54);
        add({"left"}, 0xff51);
        add({"right"}, 0xff53);
        add({"home"}, 0xff50);
        add({"end"}, 0xff57);
        add({"pageup", "pgup"}, 0xff55);
        add({"pagedown", "pgdn"}, 0xff56);
        add({"insert"}, 0xff63);
        add({"ctrl", "ctrlleft", "control"}, 0xffe3);
        add({"ctrlright"}, 0xffe4);
        add({"shift", "shiftleft"}, 0xffe1);
        add({"shiftright"}, 0xffe2);
        add({"alt", "altleft", "option", "optionleft"}, 0xffe9);
        add({"altright", "optionright"}, 0xffea);
        add({"win", "winleft", "super", "command"}, 0xffeb);
        add({"winright"}, 0xffec);
        add({"capslock"}, 0xffe5);
        add({"numlock"}, 0xff7f);
        add({"scrolllock"}, 0xff14);
        add({"printscreen", "prtsc", "prntscrn", "prtscr", "print"}, 0xff61);
        add({"pause"}, 0xff13);
        add({"menu", "apps"}, 0xff67);
        add({"volumeup"}, 0x1008ff13);
        add({"volumedown"}, 0x1008ff11);
        add({"volumemute"}, 0x1008ff12);
        add({"playpause"}, 0x1008ff14);
        add({"stop"}, 0x1008ff15);
        add({"prevtrack"}, 0x1008ff16);
        add({"nexttrack"}, 0x1008ff17);
        add({"plus"}, '+');
        add({"add"}, 0xffab);
        add({"subtract"}, 0xffad);
        add({"multiply"}, 0xffaa);
        add({"divide"}, 0xffaf);
        add({"decimal"}, 0xffae);
        for (int i = 1; i <= 24; ++i) t.insert(QStringLiteral("f%1").arg(i), 0xffbe + unsigned(i - 1));
        for (int i = 0; i <= 9; ++i) t.insert(QStringLiteral("num%1").arg(i), 0xffb0 + unsigned(i));
        return t;
    }();
    const QVector<uint> cps = name.toUcs4();
    if (cps.size() == 1) return keysym_of_char(cps[0]);
    const auto it = table.find(name.toLower());
    if (it == table.end()) return std::nullopt;
    return *it;
}

}  // namespace keys

QStringList SyntheticInput::split_combo(const QString& combo) {
    // Split at "+"; a run of empty parts is the "+" key itself ("ctrl++", "+").
    QStringList out;
    if (combo.trimmed().isEmpty()) return out;
    bool in_gap = false;
    for (const QString& raw : combo.split(QLatin1Char('+'))) {
        const QString part = raw.trimmed();
        if (part.isEmpty()) {
            if (!in_gap) out << QStringLiteral("+");
            in_gap = true;
        } else {
            out << part;
            in_gap = false;
        }
    }
    return out;
}

bool SyntheticInput::known_key(const QString& name) { return keys::keysym(name).has_value(); }

namespace {
std::atomic<SyntheticInput*> installed_input{nullptr};
}  // namespace

SyntheticInput& synthetic_input() {
    static XTestInput system;
    SyntheticInput* s = installed_input.load();
    return s ? *s : system;
}

void set_synthetic_input(SyntheticInput* input) { installed_input.store(input); }

}  // namespace zuvo::platform

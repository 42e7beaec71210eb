// App name matching: query tokens, the fuzzy ratios, compact forms, ordered initials, scoring.
#include <QSet>
#include <algorithm>
#include <atomic>
#include <functional>
#include <set>

#include "holtern.h"
#include "zuvo/text.h"

namespace holtern {

namespace {

std::atomic<bool> rf_bound{true};  // the InDel matcher is built in; tests may unbind it

QStringList words_of(const QString& s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

std::vector<uint> points(const QString& s) {
    const QVector<uint> v = s.toUcs4();
    return std::vector<uint>(v.begin(), v.end());
}

// Longest common substring of a[alo, ahi) and b[blo, bhi): the earliest in a, then in b.
void longest_match(const std::vector<uint>& a, const std::vector<uint>& b, size_t alo, size_t ahi, size_t blo,
                   size_t bhi, size_t& bi, size_t& bj, size_t& size) {
    bi = alo;
    bj = blo;
    size = 0;
    std::vector<size_t> prev(bhi - blo + 1, 0), cur(bhi - blo + 1, 0);
    for (size_t i = alo; i < ahi; ++i) {
        for (size_t j = blo; j < bhi; ++j) {
            const size_t k = j - blo + 1;
            cur[k] = a[i] == b[j] ? prev[k - 1] + 1 : 0;
            if (cur[k] > size) {
                // Ends at i, so it starts at i - len + 1; a longer one is always taken, and
                // among equal lengths the first found starts earliest in a, then in b.
                size = cur[k];
                bi = i + 1 - size;
                bj = j + 1 - size;
            }
        }
        std::swap(prev, cur);
        std::fill(cur.begin(), cur.end(), 0);
    }
}

size_t matching_chars(const std::vector<uint>& a, const std::vector<uint>& b, size_t alo, size_t ahi, size_t blo,
                      size_t bhi) {
    if (alo >= ahi || blo >= bhi) return 0;
    size_t i, j, k;
    longest_match(a, b, alo, ahi, blo, bhi, i, j, k);
    if (k == 0) return 0;
    return k + matching_chars(a, b, alo, i, blo, j) + matching_chars(a, b, i + k, ahi, j + k, bhi);
}

}  // namespace

std::pair<QString, QStringList> _query_tokens(const QString& query) {
    QStringList kept;
    for (const QString& t : words_of(_norm(query)))
        if (!FILLER().contains(t)) kept << t;
    return {kept.join(QLatin1Char(' ')), kept};
}

double _indel_ratio(const QString& a, const QString& b) {
    const std::vector<uint> x = points(a), y = points(b);
    if (x.empty() && y.empty()) return 100.0;
    std::vector<size_t> prev(y.size() + 1, 0), cur(y.size() + 1, 0);
    for (size_t i = 1; i <= x.size(); ++i) {
        for (size_t j = 1; j <= y.size(); ++j)
            cur[j] = x[i - 1] == y[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    const double lcs = double(prev[y.size()]);
    return 100.0 * 2.0 * lcs / double(x.size() + y.size());
}

double _ratcliff_ratio(const QString& a, const QString& b) {
    const std::vector<uint> x = points(a), y = points(b);
    if (x.empty() && y.empty()) return 100.0;
    const double m = double(matching_chars(x, y, 0, x.size(), 0, y.size()));
    return 100.0 * 2.0 * m / double(x.size() + y.size());
}

double _fuzzy(const QString& a, const QString& b) {
    return rf_bound.load() ? _indel_ratio(a, b) : _ratcliff_ratio(a, b);
}

void set_fuzzy_available(bool available) { rf_bound.store(available); }
bool fuzzy_available() { return rf_bound.load(); }

QStringList _compact_forms(const QStringList& toks) {
    QStringList out;
    auto put = [&](const QString& s) {
        if (!out.contains(s)) out << s;
    };
    const int k = toks.size();
    for (int i = 0; i < k; ++i) {
        QString s;
        for (int j = 0; j < i; ++j) s += toks[j].left(1);
        for (int j = i; j < k; ++j) s += toks[j];
        put(s);
    }
    QString initials;
    for (const QString& w : toks) initials += w.left(1);
    put(initials);
    return out;
}

bool _ordered_match(const QStringList& qtoks, const QStringList& toks) {
    const int nq = qtoks.size(), nt = toks.size();
    std::function<bool(int, int)> go = [&](int qi, int ti) -> bool {
        if (qi == nq) return true;
        if (ti >= nt) return false;
        const QString& q = qtoks[qi];
        const int L = q.size();
        for (int j = ti; j < nt; ++j) {
            if (toks[j].startsWith(q) && go(qi + 1, j + 1)) return true;
            if (L >= 2 && j + L <= nt) {
                QString initials;
                for (int w = j; w < j + L; ++w) initials += toks[w].left(1);
                if (initials == q && go(qi + 1, j + L)) return true;
            }
        }
        return false;
    };
    return go(0, 0);
}

double _score(const QString& qn, const QStringList& qtoks, const AppEntry& e) {
    double best = 0.0;
    QStringList content;
    for (const QString& t : qtoks)
        if (!GENERIC().contains(t)) content << t;
    if (content.isEmpty()) content = qtoks;
    QStringList names{e.n};
    names += e.aliases;
    QString squeezed = qn;
    squeezed.remove(QLatin1Char(' '));
    for (const QString& c : names) {
        if (c.isEmpty()) continue;
        const QStringList w = words_of(c);
        double s = 0.0;
        bool all = true;
        for (const QString& t : content) {
            bool any = false;
            for (const QString& word : w) any = any || word.startsWith(t);
            all = all && any;
        }
        if (qn == c) {
            s = 100.0;
        } else if (all) {
            s = 95.0 - std::min(12.0, double(w.size() - content.size()) * 2.5);
        } else if (squeezed.size() >= 2 && _compact_forms(w).contains(squeezed)) {
            s = 91.0;
        } else if (w.size() >= 2 && _ordered_match(content, w)) {
            s = 89.0;
        } else if (qn.startsWith(c)) {
            s = 0.0;
        } else {
            const double f = _fuzzy(qn, c);
            s = f >= 82.0 ? 0.95 * f : 0.0;
        }
        if (s > best) best = s;
    }
    return best;
}

std::vector<Scored> find_apps(const QString& query, int limit, double min_score) {
    const auto [qn, qtoks] = _query_tokens(query);
    if (qn.isEmpty()) return {};
    const AppIndex index = ensure_index();
    std::vector<Scored> out;
    for (const AppEntry& e : *index) {
        const double s = _score(qn, qtoks, e);
        if (s >= min_score) out.push_back({s, &e, index});
    }
    std::stable_sort(out.begin(), out.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return zuvo::len_chars(a.entry->name) < zuvo::len_chars(b.entry->name);
    });
    if (limit <= 0) return {};
    if (int(out.size()) > limit) out.resize(size_t(limit));
    return out;
}

QStringList list_apps(const QString& filter_text) {
    const AppIndex index = ensure_index();
    const QString f = _norm(filter_text);
    QStringList names;
    QSet<QString> seen;
    for (const AppEntry& e : *index) {
        if (!e.n.contains(f) || seen.contains(e.name)) continue;
        seen.insert(e.name);
        names << e.name;
    }
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.toLower() < b.toLower();
    });
    return names;
}

}  // namespace holtern

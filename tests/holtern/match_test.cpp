// App name matching: the worked scoring examples, both fuzzy ratios, ranking and listing.
#include <cmath>

#include "fixture.h"

namespace holtern_test {
namespace {

using namespace holtern;

class Match : public HolternTest {};

double score_of(const QString& request, const AppEntry& e) {
    const auto [qn, qtoks] = _query_tokens(request);
    return _score(qn, qtoks, e);
}

TEST_F(Match, WorkedExamples) {
    struct Case {
        const char* request;
        const char* qn;
        AppEntry e;
        double score;
    };
    const std::vector<Case> cases = {
        {"Open VS Code please", "vs code", entry("Visual Studio Code"), 91.0},
        {"chrome kholo", "chrome", entry("Google Chrome"), 92.5},
        {"notepad", "notepad", entry("Notepad"), 100.0},
        {"notepad", "notepad", entry("Notepad++"), 95.0},
        {"photoshop", "photoshop", entry("Adobe Photoshop 2024"), 90.0},
        {"vs insiders", "vs insiders", entry("Visual Studio Code Insiders"), 89.0},
        {"spotfy", "spotfy", entry("Spotify"), 0.95 * 100.0 * 12.0 / 13.0},
        {"ms teams", "ms teams", entry("Microsoft Teams"), 0.0},
        {"chrome beta", "chrome beta", entry("Chrome"), 0.0},
        {"microsoft", "microsoft", entry("Microsoft Edge"), 92.5},
        {"code code", "code code", entry("Code"), 97.5},
        {"code code code code", "code code code code", entry("Code"), 102.5},
        {"xl", "xl", entry("Excel", {"xl"}), 100.0},
        {"s", "s", entry("Spotify"), 95.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(_query_tokens(c.request).first, c.qn);
        EXPECT_NEAR(score_of(c.request, c.e), c.score, 1e-9);
    }
}

TEST_F(Match, BothRatiosGive9231ForSpotfy) {
    EXPECT_NEAR(_indel_ratio("spotfy", "spotify"), 92.31, 0.005);
    EXPECT_NEAR(_ratcliff_ratio("spotfy", "spotify"), 92.31, 0.005);
    EXPECT_NEAR(_indel_ratio("ms teams", "microsoft teams"), 69.57, 0.005);
    // They differ where the longest block hides other matches.
    EXPECT_NEAR(_indel_ratio("abcd", "bcda"), 75.0, 1e-9);
    EXPECT_NEAR(_ratcliff_ratio("abcd", "bcda"), 75.0, 1e-9);
    EXPECT_NEAR(_indel_ratio("ab", "ba"), 50.0, 1e-9);
    EXPECT_NEAR(_ratcliff_ratio("axbyc", "abc"), 75.0, 1e-9);
    EXPECT_NEAR(_ratcliff_ratio("abxcd", "cdab"), 2.0 * 2 / 9 * 100, 1e-9);  // "ab" first, nothing left of it
    EXPECT_NEAR(_indel_ratio("abxcd", "cdab"), 2.0 * 2 / 9 * 100, 1e-9);
    // Without the InDel matcher the fallback scores.
    set_fuzzy_available(false);
    EXPECT_NEAR(score_of("spotfy", entry("Spotify")), 87.69, 0.005);
    EXPECT_NEAR(_fuzzy("abcd", "bcda"), 75.0, 1e-9);
}

// The fuzzy ratio counts from 82 up: below it a name that neither starts with nor holds the
// request's words is no match. Ratio = 200 * common / (both lengths).
TEST_F(Match, FuzzyRatioCountsFromEightyTwo) {
    const QString a41(41, 'a'), a45(45, 'a');
    struct Case {
        QString request, name;
        double ratio, score;
    };
    const std::vector<Case> cases = {
        {"axb", "ab", 80.0, 0.0},
        {a45 + QString(10, 'c'), a45 + QString(10, 'b'), 9000.0 / 110, 0.0},
        {a41 + QString(9, 'c'), a41 + QString(9, 'b'), 82.0, 0.95 * 82.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        EXPECT_NEAR(_indel_ratio(c.request, c.name), c.ratio, 1e-9);
        EXPECT_NEAR(score_of(c.request, entry(c.name)), c.score, 1e-9);
        index_of({c.name});
        const auto found = find_apps(c.request);
        if (c.score == 0.0) {
            EXPECT_TRUE(found.empty());
        } else {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_NEAR(found[0].score, 77.9, 1e-9);
        }
    }
}

TEST_F(Match, CompactFormsAndOrderedInitials) {
    EXPECT_EQ(_compact_forms({"visual", "studio", "code"}), QStringList({"visualstudiocode", "vstudiocode", "vscode", "vsc"}));
    EXPECT_EQ(_compact_forms({"spotify"}), QStringList({"spotify", "s"}));
    EXPECT_EQ(_compact_forms({}), QStringList({""}));
    EXPECT_TRUE(_ordered_match({"vs", "insiders"}, {"visual", "studio", "code", "insiders"}));
    EXPECT_FALSE(_ordered_match({"insiders", "vs"}, {"visual", "studio", "code", "insiders"}));
    EXPECT_TRUE(_ordered_match({"v", "s"}, {"visual", "studio"}));
    EXPECT_FALSE(_ordered_match({"vs", "s"}, {"visual", "studio"}));  // both words used by "vs"
    EXPECT_EQ(_acronym("visual studio code"), "vsc");
    EXPECT_EQ(_acronym(QString::fromUtf8("😀chat 🎮play x")), QString::fromUtf8("😀🎮x"));
}

TEST_F(Match, FindAppsRanksByScoreThenShorterName) {
    index_of({"Paint Shop", "Paint 3D", "Paint", "Notepad++", "Notepad", "Spotify"});
    auto names = [](const std::vector<Scored>& v) {
        QStringList out;
        for (const Scored& s : v) out << s.entry->name + QStringLiteral(" %1").arg(s.score);
        return out;
    };
    EXPECT_EQ(names(find_apps("paint")), QStringList({"Paint 100", "Paint 3D 92.5", "Paint Shop 92.5"}));
    EXPECT_EQ(names(find_apps("notepad kholo")), QStringList({"Notepad 100", "Notepad++ 95"}));
    EXPECT_EQ(names(find_apps("paint", 2)), QStringList({"Paint 100", "Paint 3D 92.5"}));
    EXPECT_TRUE(find_apps("paint", 0).empty());
    EXPECT_EQ(names(find_apps("paint", 5, 92.5)), QStringList({"Paint 100", "Paint 3D 92.5", "Paint Shop 92.5"}));
    // The default lowest score is the one of set-up.
    THRESHOLD = 99.0;
    EXPECT_EQ(find_apps("paint").size(), 3u);
    THRESHOLD = 74.0;
}

TEST_F(Match, FillerOnlyRequestsNeverTouchTheIndex) {
    int builds = 0;
    set_index_sources({[&] { ++builds; return NamedPaths{{"Spotify", "s"}}; }, [] { return NamedPaths{}; },
                       [] { return NamedPaths{}; }});
    EXPECT_TRUE(find_apps("kholo please").empty());
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(_query_tokens("Spotify kholo kholo"), std::make_pair(QString("spotify"), QStringList{"spotify"}));
}

TEST_F(Match, ListAppsFiltersByNormalFormAndSorts) {
    index_of({"Visual Studio Code", "zoom", "Audacity", "Zoom"});
    EXPECT_EQ(list_apps(), QStringList({"Audacity", "Visual Studio Code", "zoom"}));  // "Zoom" shares n with "zoom"
    EXPECT_EQ(list_apps("CODE"), QStringList({"Visual Studio Code"}));
    EXPECT_TRUE(list_apps("nothing").isEmpty());
}

}  // namespace
}  // namespace holtern_test

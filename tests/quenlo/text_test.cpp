// Text tools, digests, base64 and the help text.
#include <gtest/gtest.h>

#include "fixture.h"

namespace quenlo::test {
namespace {

class QuenloText : public QuickTest {};

TEST_F(QuenloText, CaseAndReverse) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"UPPERCASE: hello", "HELLO"},
        {"uppercase - hello", "HELLO"},
        {"upper: straße", "STRASSE"},
        {"lowercase: ÀÉÎ Σ", "àéî σ"},
        {"title case: hello wORLD", "Hello World"},
        {"titlecase: it's 3rd", "It'S 3Rd"},
        {"title: ǆemal", "ǅemal"},
        {"reverse: abc", "cba"},
        {"reverse: a😀b", "b😀a"},
        {"uppercase hello", "<none>"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(ask(QString::fromUtf8(text)), QString::fromUtf8(want)) << text;
    EXPECT_EQ(ask("title\tcase: hello"), "<none>") << "an operation parted by a tab has no meaning";
}

TEST_F(QuenloText, WordCount) {
    EXPECT_EQ(ask("word count: Hi there. How are you?"), "🔢 Words: 5, Characters: 22, Sentences: 2");
    EXPECT_EQ(ask("count words - no marks here"), "🔢 Words: 3, Characters: 13, Sentences: 1");
    EXPECT_EQ(ask("kitne words: Wait... what?!"), "🔢 Words: 2, Characters: 14, Sentences: 2");
    EXPECT_EQ(ask("wordcount: नमस्ते दुनिया 😀"), "🔢 Words: 3, Characters: 15, Sentences: 1") << "characters are code points";
}

TEST_F(QuenloText, DigestsAndBase64) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"sha256: abc", "#️⃣ sha256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"SHA256 abc", "#️⃣ sha256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"md5 abc", "#️⃣ md5: 900150983cd24fb0d6963f7d28e17f72"},
        {"sha1 - abc", "#️⃣ sha1: a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha256:abc", "<none>"},
        {"base64 encode hello", "🔒 aGVsbG8="},
        {"base64 encode हिंदी", "🔒 4KS54KS/4KSC4KSm4KWA"},
        {"base64 decode aGVsbG8=", "🔓 hello"},
        {"base64 decode aGVs*bG8=", "🔓 hello"},
        {"base64 decode aGVsbA==trailing", "🔓 hell"},
        {"base64 decode //79", "🔓 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"base64 decode aGVsbG8", "Encode error: Incorrect padding"},
        {"base64 decode aGVsb", "Encode error: Invalid base64-encoded string: number of data characters (5) cannot be 1 more than a multiple of 4"},
        {"base64\tencode x", "Encode error: unsupported hash type base64\tencode"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(ask(QString::fromUtf8(text)), QString::fromUtf8(want)) << text;
}

TEST_F(QuenloText, Help) {
    const QString help = ask("features list");
    const QStringList lines = help.split('\n');
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], "⚡ ZUVO Quick Features (naye):");
    EXPECT_EQ(lines[5], "💽 'disk space' | ⏲️ 'uptime' | 📶 'wifi info' | 🏓 'ping google.com'");
    EXPECT_FALSE(help.endsWith('\n'));
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8("\u23F1\uFE0F 'stopwatch")));
    EXPECT_TRUE(lines[7].startsWith(QString::fromUtf8("\U0001F324\uFE0F ")));
    for (const char* t : {"quick features", "quick commands", "naye features", "mujhe features list dikhao please"})
        EXPECT_EQ(ask(t), help) << t;
}

}  // namespace
}  // namespace quenlo::test

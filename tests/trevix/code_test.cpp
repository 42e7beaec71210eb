// The code checker and runner: patterns, hints and real python3 runs.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "fixture.h"
#include "trevix/code.h"
#include "trevix/dispatch.h"
#include "zuvo_test/wait.h"

namespace trevix::test {
namespace {

using zuvo::Json;

TEST(TrevixCheckSafe, FirstPatternInTableOrder) {
    const struct { const char* code; const char* pattern; } cases[] = {
        {"RM  -RF /", R"(rm\s+-rf)"},
        {"shutil.rmtree(x); os.system('del /q x')", R"(del\s+/[sfq])"},
        {"# dd if=/dev/zero", R"(dd\s+if=)"},
        {"format c:", R"(format\s+[a-z]:)"},
    };
    for (const auto& c : cases) {
        const auto v = ErrorDetector::check_safe(c.code);
        EXPECT_FALSE(v.first) << c.code;
        EXPECT_EQ(v.second, QStringLiteral("⚠️ DANGEROUS: pattern '") + c.pattern + "' detected");
    }
    EXPECT_EQ(ErrorDetector::check_safe("rm -fr x"), std::make_pair(true, QStringLiteral("OK")));
}

TEST(TrevixAnalyze, TypesLinesFieldsAndFallbacks) {
    const Json a = ErrorDetector::analyze(
        "Traceback:\n  File \"x.py\", line 12\n  Line 40\nImportError: ModuleNotFoundError: No module named 'numpy'");
    EXPECT_EQ(a["error_type"], "ModuleNotFoundError") << "table order, not text order";
    EXPECT_EQ(a["line"], 12);
    EXPECT_EQ(a["fix"], "pip install numpy");
    EXPECT_EQ(zuvo::json_dumps(ErrorDetector::analyze("")),
              R"({"error_type": "Unknown", "message": "", "line": null, "fix": "Error: "})");
    EXPECT_EQ(ErrorDetector::analyze("KeyError: 'k'\nmore")["fix"], "Dict mein 'key' nahi — .get() use karo");
    EXPECT_EQ(ErrorDetector::analyze("x\nKeyError: 'k'")["fix"], "Dict mein 'k' nahi — .get() use karo");
    EXPECT_EQ(ErrorDetector::analyze("SyntaxError at line 0")["fix"], "Line ? par syntax error — brackets/quotes check karo");
    const QString tab = "TabError: " + QString(100, 'z');
    EXPECT_EQ(ErrorDetector::analyze(tab)["fix"], zuvo::u8("Error: " + tab.left(80)));
}

class TrevixRunCode : public FeatureTest {
protected:
    void SetUp() override {
        FeatureTest::SetUp();
        ASSERT_TRUE(tmp_.isValid());
        old_tmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp_.path().toUtf8());
    }
    void TearDown() override {
        qputenv("TMPDIR", old_tmp_);
        FeatureTest::TearDown();
    }
    QStringList scripts() const { return QDir(tmp_.path()).entryList({"*.py"}, QDir::Files); }
    QTemporaryDir tmp_;
    QByteArray old_tmp_;
};

TEST_F(TrevixRunCode, OutputCutsAndHints) {
    EXPECT_EQ(run_feature("run_code", Json{{"code", "print('héllo')"}}), "✅ Code successful:\nhéllo\n");
    const Json big = ErrorDetector::run_code("print('x' * 5000, end='')");
    EXPECT_EQ(big["output"].get<std::string>(), std::string(2000, 'x'));
    EXPECT_EQ(big["analysis"], nullptr);
    EXPECT_EQ(run_feature("run_code", Json{{"code", "import zz_not_there"}}).split("\n💡 Fix: ").value(1), "pip install zz_not_there");
    const Json late = ErrorDetector::run_code("import sys\nsys.stderr.write('w' * 1200 + \"\\nModuleNotFoundError: No module named 'deep'\\n\")\nsys.exit(3)");
    EXPECT_FALSE(late["success"].get<bool>());
    EXPECT_EQ(late["error"].get<std::string>().size(), 1000u);
    EXPECT_EQ(late["analysis"]["fix"], "pip install deep") << "the analysis sees the whole error output";
    const Json warn = ErrorDetector::run_code("import sys\nsys.stderr.write('careful\\n')");
    EXPECT_TRUE(warn["success"].get<bool>());
    EXPECT_EQ(warn["error"], "careful\n");
    EXPECT_EQ(run_feature("run_code", Json{{"code", "import shutil; shutil.rmtree('/x')"}}),
              "⚠️ Safety check: ⚠️ DANGEROUS: pattern 'shutil\\.rmtree' detected");
    EXPECT_TRUE(scripts().isEmpty());
    EXPECT_THROW(run_feature("run_code", Json{{"code", "1"}, {"timeout", "5"}}), TypeError);
}

// A time-out that is no number is refused with a text saying what is taken (a whole number of
// seconds), and what came instead; nothing is run.
TEST_F(TrevixRunCode, ATimeOutThatIsNoNumberIsRefusedSayingWhatIsTaken) {
    auto refusal = [this](const Json& timeout) {
        try {
            run_feature("run_code", Json{{"code", "print(1)"}, {"timeout", timeout}});
        } catch (const TypeError& e) {
            return std::string(e.what());
        }
        return std::string("(no refusal)");
    };
    EXPECT_EQ(refusal("5"), "timeout must be a whole number of seconds such as 30 (a number, not text), not a text ('5')");
    EXPECT_EQ(refusal(Json::array({5})), "timeout must be a whole number of seconds such as 30 (a number, not text), not a list");
    EXPECT_EQ(refusal(1e300), "timeout must be a whole number of seconds such as 30 (a number, not text), not a number out of range (1e+300)");
    EXPECT_TRUE(scripts().isEmpty());
    EXPECT_EQ(run_feature("run_code", Json{{"code", "print(2)"}, {"timeout", 7.5}}), "✅ Code successful:\n2\n");
}

TEST_F(TrevixRunCode, TimeOutEndsTheScriptAndItsChildren) {
    const QString marker = QDir(tmp_.path()).filePath("child_alive");
    const std::string code = "import subprocess, sys\n"
                             "subprocess.Popen([sys.executable, '-c', 'import time; time.sleep(2.5); open(\"" +
                             zuvo::u8(marker) + "\", \"w\").write(\"x\")'])\n"
                             "while True: pass\n";
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(run_feature("run_code", Json{{"code", code}, {"timeout", 1.9}}), "❌ Error:\nTimeout (1s)");
    EXPECT_LT(t.elapsed(), 6000);
    EXPECT_TRUE(scripts().isEmpty()) << "no script is left";
    zuvo::test::wait_until([] { return false; }, 3000);
    EXPECT_FALSE(QFile::exists(marker)) << "the child was ended with the script";
    EXPECT_EQ(ErrorDetector::run_code("print(1)", 0)["error"], "Timeout (0s)");
}

}  // namespace
}  // namespace trevix::test

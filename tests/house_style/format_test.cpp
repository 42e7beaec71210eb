// `./dev format` applies the house style of .clang-format to the files it is given, and with
// --check only says whether they keep it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char* const UNKEPT =
    "#include <memory>\n"
    "#include <gtest/gtest.h>\n"
    "#include <QString>\n"
    "\n"
    "namespace demo {\n"
    "class Box {\n"
    "  public:\n"
    "    int  width( ) const {return w_;}\n"
    "  private:\n"
    "    int w_ = 0;\n"
    "};\n"
    "int area(const Box &b, const Box *other, int depth, int scale, int offset, int margin, int padding, int border, "
    "int extra) { if (depth>0) return b.width()*scale; return 0; }\n"
    "}\n";

// Four-space indents, 120 columns, `Type* name`, short bodies and ifs on one line, includes in
// their characters' order.
const char* const KEPT =
    "#include <QString>\n"
    "#include <gtest/gtest.h>\n"
    "#include <memory>\n"
    "\n"
    "namespace demo {\n"
    "class Box {\n"
    "public:\n"
    "    int width() const { return w_; }\n"
    "\n"
    "private:\n"
    "    int w_ = 0;\n"
    "};\n"
    "int area(const Box& b, const Box* other, int depth, int scale, int offset, int margin, int padding, int border,\n"
    "         int extra) {\n"
    "    if (depth > 0) return b.width() * scale;\n"
    "    return 0;\n"
    "}\n"
    "}  // namespace demo\n";

int dev(const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZUVO_SOURCE_DIR "/dev"), args);
    if (!p.waitForFinished(300000)) return -1;
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Format, TheFilesNamedAreCheckedAndFormattedInTheHouseStyle) {
    // clang-format takes the style from the folder of the file: the root's own, copied beside it.
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZUVO_SOURCE_DIR "/.clang-format"), dir.filePath(".clang-format")));
    const QString file = dir.filePath("demo.cpp");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(UNKEPT);
    }
    QString out;
    EXPECT_NE(dev({"format", "--check", file}, &out), 0) << out.toStdString();
    EXPECT_EQ(read(file), QByteArray(UNKEPT)) << "a check changes nothing";
    ASSERT_EQ(dev({"format", file}, &out), 0) << out.toStdString();
    EXPECT_EQ(read(file), QByteArray(KEPT));
    EXPECT_EQ(dev({"format", "--check", file}, &out), 0) << out.toStdString();
}

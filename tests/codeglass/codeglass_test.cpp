#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/wechat_qrcode.hpp>
#include <zbar.h>

#include "codeglass/codeglass.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

using codeglass::DeploySuccessDialog;
using codeglass::Json;

namespace {

class Opener : public QObject {
    Q_OBJECT
public:
    Opener() { QDesktopServices::setUrlHandler("https", this, "open"); }
    ~Opener() override { QDesktopServices::unsetUrlHandler("https"); }
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

const Json kAll = Json::parse(R"({"success": true, "message": "✅ 'chai-site' created and deployed!",
  "project_name": "chai-site", "preview_url": "http://localhost:8000",
  "github_url": "https://github.com/zuvo/chai-site", "live_url": "https://chai-site.example.app"})");

// The decoded text of a QR code, by OpenCV's readers.
std::string decode(const QImage& image) {
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QImage framed(gray.width() + 40, gray.height() + 40, QImage::Format_Grayscale8);
    framed.fill(255);
    for (int y = 0; y < gray.height(); ++y)
        memcpy(framed.scanLine(y + 20) + 20, gray.constScanLine(y), size_t(gray.width()));
    cv::Mat m(framed.height(), framed.width(), CV_8UC1, const_cast<uchar*>(framed.constBits()), size_t(framed.bytesPerLine()));
    // The plain detector finds the symbol; Debian builds it without its decoder, so the contrib
    // one reads it when the plain one gives nothing.
    cv::QRCodeDetector detector;
    std::vector<cv::Point2f> corners;
    if (!detector.detect(m, corners)) return "<no QR code found>";
    const std::string plain = detector.decode(m, corners);
    if (!plain.empty()) return plain;
    cv::wechat_qrcode::WeChatQRCode reader;
    const std::vector<std::string> texts = reader.detectAndDecode(m);
    return texts.empty() ? std::string("<not decoded>") : texts.front();
}

// Every QR symbol zbar reads in the image as it is: zbar takes dark modules on a light field
// only, as phone readers do.
std::vector<std::string> zbar_read(const QImage& image) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> luma(size_t(gray.width()) * size_t(gray.height()));
    for (int y = 0; y < gray.height(); ++y)
        memcpy(luma.data() + size_t(y) * size_t(gray.width()), gray.constScanLine(y), size_t(gray.width()));
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image frame(unsigned(gray.width()), unsigned(gray.height()), "Y800", luma.data(), luma.size());
    scanner.scan(frame);
    std::vector<std::string> out;
    for (auto s = frame.symbol_begin(); s != frame.symbol_end(); ++s) out.push_back(s->get_data());
    return out;
}

// The address rows: caption, address, copy button.
struct Row {
    QString caption, address;
    QPushButton* copy = nullptr;
};
std::vector<Row> rows(DeploySuccessDialog& d) {
    std::vector<Row> out;
    for (QHBoxLayout* line : d.findChildren<QFrame*>("card").front()->findChildren<QHBoxLayout*>()) {
        if (line->count() != 3) continue;
        auto* caption = qobject_cast<QLabel*>(line->itemAt(0)->widget());
        auto* address = qobject_cast<QLabel*>(line->itemAt(1)->widget());
        auto* copy = qobject_cast<QPushButton*>(line->itemAt(2)->widget());
        if (caption && address && copy) out.push_back({caption->text(), address->text(), copy});
    }
    return out;
}

QPushButton* button(DeploySuccessDialog& d, const QString& text) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

QStringList labels(DeploySuccessDialog& d) {
    QStringList out;
    QVBoxLayout* col = qobject_cast<QVBoxLayout*>(d.findChildren<QFrame*>("card").front()->layout());
    for (int i = 0; i < col->count(); ++i)
        if (auto* l = qobject_cast<QLabel*>(col->itemAt(i)->widget())) out << (l->objectName().isEmpty() ? l->text() : l->objectName());
    return out;
}

TEST(Dialog, AllThreeAddressesWithTheirQrCode) {
    DeploySuccessDialog d(kAll);
    EXPECT_EQ(d.windowTitle(), "🚀 ZUVO Hexaloom — Deployed!");
    EXPECT_EQ(d.size(), QSize(430, 560));
    EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(labels(d), (QStringList{"🚀  Website Deployed!", "chai-site", "qr", "hint"}));
    const auto r = rows(d);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].caption, "🌐 Live URL:");
    EXPECT_EQ(r[0].address, "https://chai-site.example.app");
    EXPECT_EQ(r[1].caption, "🐙 GitHub:");
    EXPECT_EQ(r[2].caption, "👁 Preview:");
    EXPECT_EQ(r[2].address, "http://localhost:8000");

    auto* qr = d.findChild<QLabel*>("qr");
    ASSERT_TRUE(qr);
    const QPixmap pm = qr->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(pm.isNull());
    EXPECT_EQ(pm.size(), QSize(180, 180));
    EXPECT_EQ(decode(pm.toImage()), "https://chai-site.example.app");
    EXPECT_EQ(d.findChild<QLabel*>("hint")->text(), "📱 Scan to open live website");

    const QPixmap big = codeglass::make_qr_pixmap("https://chai-site.example.app");
    EXPECT_EQ(big.size(), QSize(200, 200));
    const QImage img = big.toImage();
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor("#E6FBFF")) << "the quiet zone is light field";
    const QString artifacts = QCoreApplication::applicationDirPath() + "/../artifacts";
    QDir().mkpath(artifacts);
    EXPECT_TRUE(big.save(artifacts + "/codeglass_qr.png"));
}

// What a phone sees: the dialog's own pixels read as the live address, without inverting, and
// the code stands in a light quiet zone of at least four modules.
TEST(Dialog, ThePaintedCodeReadsAsTheLiveAddressAsItIs) {
    DeploySuccessDialog d(kAll);
    d.show();
    const QImage shot = d.grab().toImage();
    EXPECT_EQ(zbar_read(shot), std::vector<std::string>{"https://chai-site.example.app"});

    const QImage code = codeglass::make_qr_pixmap("https://chai-site.example.app").toImage();
    const QColor dark("#040810"), light("#E6FBFF");
    int top = -1, left = -1;
    for (int y = 0; y < code.height() && top < 0; ++y)
        for (int x = 0; x < code.width(); ++x)
            if (QColor(code.pixel(x, y)) == dark) {
                top = y;
                left = x;
                break;
            }
    ASSERT_GE(top, 0) << "dark modules";
    int run = 0;  // the finder pattern's top edge: seven modules
    while (left + run < code.width() && QColor(code.pixel(left + run, top)) == dark) ++run;
    ASSERT_EQ(run % 7, 0) << run;
    const int module = run / 7;
    EXPECT_GE(left, 4 * module);
    EXPECT_GE(top, 4 * module);
    for (int x = 0; x < left; ++x) EXPECT_EQ(QColor(code.pixel(x, top)), light) << x;
}

// Without a live address there is no code, and no empty band where it would stand.
TEST(Dialog, WithoutALiveAddressTheCardIsAsTallAsItsRows) {
    DeploySuccessDialog d(Json::parse(R"({"project_name": "chai-site", "github_url": "https://github.com/zuvo/chai-site"})"));
    EXPECT_EQ(d.width(), 430);
    EXPECT_LT(d.height(), 560);
    EXPECT_EQ(d.height(), d.layout()->sizeHint().height());
    DeploySuccessDialog with_code(kAll);
    EXPECT_EQ(with_code.size(), QSize(430, 560));
}

TEST(Dialog, CopyButtonsPutTheirRowsAddressOnTheClipboard) {
    DeploySuccessDialog d(kAll);
    const auto r = rows(d);
    QApplication::clipboard()->setText("something else");
    r[1].copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "https://github.com/zuvo/chai-site");
    r[2].copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "http://localhost:8000");
}

TEST(Dialog, OpenWebsiteDoneAndEscape) {
    Opener opener;
    {
        DeploySuccessDialog d(kAll);
        d.show();
        button(d, "🌐 Open Website")->click();
        EXPECT_EQ(opener.opened, QStringList{"https://chai-site.example.app"});
        EXPECT_TRUE(d.isVisible()) << "opening the site keeps the dialog";
        button(d, "✓ Done")->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    {
        DeploySuccessDialog d(kAll);
        d.show();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &esc);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    // Modal run: returns once the dialog is done.
    QTimer::singleShot(50, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<DeploySuccessDialog*>(w)) button(*d, "✓ Done")->click();
    });
    codeglass::show_deploy_success(kAll, nullptr);
}

TEST(Dialog, OnlyThePresentAddressesAndNoQrWithoutALiveOne) {
    Opener opener;
    DeploySuccessDialog d(Json::parse(R"({"github_url": "https://github.com/zuvo/x", "preview_url": ""})"));
    EXPECT_EQ(labels(d), (QStringList{"🚀  Website Deployed!", ""}));
    const auto r = rows(d);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].caption, "🐙 GitHub:");
    button(d, "🌐 Open Website")->click();
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST(Dialog, WithoutTheQrMakerTheRowsStay) {
    codeglass::HAS_QR = false;
    DeploySuccessDialog d(kAll);
    codeglass::HAS_QR = true;
    EXPECT_EQ(labels(d), (QStringList{"🚀  Website Deployed!", "chai-site"}));
    EXPECT_EQ(rows(d).size(), 3u);
    codeglass::HAS_QR = false;
    EXPECT_TRUE(codeglass::make_qr_pixmap("https://x.example").isNull());
    codeglass::HAS_QR = true;
}

TEST(Dialog, AnAddressTooLongForAQrCodeLeavesTheLabelEmpty) {
    zuvo::test::LogCapture logs;
    Json result = kAll;
    result["live_url"] = "https://x.example/" + std::string(8000, 'a');
    DeploySuccessDialog d(result);
    auto* qr = d.findChild<QLabel*>("qr");
    ASSERT_TRUE(qr);
    EXPECT_TRUE(qr->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(d.findChild<QLabel*>("hint"));
    ASSERT_FALSE(logs.lines().isEmpty());
    EXPECT_TRUE(logs.lines().front().startsWith("[QR] "));
}

}  // namespace

#include "codeglass_test.moc"

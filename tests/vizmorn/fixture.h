#pragma once
// A face module whose program root is a temporary folder, fixed machine facts, recording
// speech and scripted runners.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "vizmorn/face.h"
#include "zuvo/files.h"
#include "zuvo/speech.h"
#include "zuvo_test/fake_speech.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

namespace vt {

inline cv::Mat astronaut() { return cv::imread(VIZMORN_DATA_DIR "/astronaut.png", cv::IMREAD_COLOR); }

// A sharp, mid-grey face-sized image that passes the quality test.
inline cv::Mat good_face(int w = 160, int h = 160, int seed = 0) {
    cv::Mat img(h, w, CV_8UC3);
    cv::RNG rng(1234 + seed);
    rng.fill(img, cv::RNG::UNIFORM, cv::Scalar(60, 60, 60), cv::Scalar(196, 196, 196));
    return img;
}

inline QStringList matching(const QStringList& lines, const QString& start) {
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(start)) out << l;
    return out;
}

class FaceTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        QDir().mkpath(home().file(QStringLiteral("app/ovix_modules")));
        vizmorn::_set_module_dir(home().file(QStringLiteral("app/ovix_modules")));
        auto& m = vizmorn::machine();
        m.node = [] { return std::optional<QString>(QStringLiteral("aa:bb:cc:dd:ee:ff")); };
        m.host = [this] { return std::optional<QString>(host); };
        m.login_name = [this] { return login; };
        m.system = [] { return std::optional<QString>(QStringLiteral("Windows")); };
        zuvo::platform::set_speech(&speech);
        vizmorn::reset_runners();
        vizmorn::FaceFirebase::_reset();
    }
    void TearDown() override {
        vizmorn::_wait_uploads();
        vizmorn::reset_runners();
        vizmorn::reset_machine();
        zuvo::platform::set_speech(nullptr);
        vizmorn::_set_module_dir(QString());
        vizmorn::FaceFirebase::_reset();
        HomeTest::TearDown();
    }
    QString face_dir() const { return vizmorn::module().FACE_DIR; }
    QString host = QStringLiteral("DESK-1");
    std::optional<QString> login = QStringLiteral("Alice");
    zuvo::platform::FakeSpeech speech;
};

}  // namespace vt

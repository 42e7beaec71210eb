#pragma once
// Painted frames against stored pictures: equal within one unit per channel (antialiasing may
// round a blend the other way). With ZUVO_WRITE_FRAMES set the frames are stored instead. A
// program that paints both ways (zuvo_test/both_ways.h) leaves each frame in
// ZUVO_TEST_KEPT_FRAMES, and its run with nothing kept must paint that very frame.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace zuvo::test {

// Largest difference of one channel (alpha included) over all pixels; -1 when the sizes differ.
inline int max_channel_diff(const QImage& a0, const QImage& b0) {
    const QImage a = a0.convertToFormat(QImage::Format_ARGB32), b = b0.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size()) return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb u = pa[x], v = pb[x];
            worst = std::max({worst, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                              std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
        }
    }
    return worst;
}

// `folder` holds the stored frames, `<name>.png`.
inline void expect_frame(const QImage& got, const QString& folder, const QString& name) {
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (qEnvironmentVariableIsSet("ZUVO_WRITE_FRAMES")) {
        QDir().mkpath(folder);
        ASSERT_TRUE(got.convertToFormat(QImage::Format_ARGB32).save(path)) << path.toStdString();
        return;
    }
    const QByteArray kept_frames = qgetenv("ZUVO_TEST_KEPT_FRAMES");
    if (!kept_frames.isEmpty()) {
        const QString at = QFile::decodeName(kept_frames) + QLatin1Char('/') + name + QStringLiteral(".png");
        const QImage frame = got.convertToFormat(QImage::Format_ARGB32);
        if (!qEnvironmentVariableIsSet("ZUVO_NO_KEPT")) {
            frame.save(at);
        } else {
            const QImage with_kept(at);
            if (!with_kept.isNull()) {
                EXPECT_EQ(max_channel_diff(frame, with_kept), 0) << name.toStdString() << ": painted plainly otherwise";
            }
        }
    }
    const QImage want(path);
    ASSERT_FALSE(want.isNull()) << "no stored frame " << path.toStdString();
    EXPECT_LE(max_channel_diff(got, want), 1) << name.toStdString();
    EXPECT_GE(max_channel_diff(got, want), 0) << name.toStdString() << ": size differs";
}

}  // namespace zuvo::test

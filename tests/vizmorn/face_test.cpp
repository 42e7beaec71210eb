// Quality verdicts, best region, similarity, descriptors and the real cascade.
#include <QRegularExpression>
#include <opencv2/imgproc.hpp>

#include "fixture.h"

using namespace vizmorn;

namespace {

// An image of mean `mean` whose Laplacian variance is about `var` (a fine checkerboard).
cv::Mat textured(int w, int h, double mean, int amp) {
    cv::Mat g(h, w, CV_8U);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.at<uchar>(y, x) = cv::saturate_cast<uchar>(mean + (((x + y) & 1) ? amp : -amp));
    cv::Mat bgr;
    cv::cvtColor(g, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

}  // namespace

TEST(Quality, VerdictsAtTheirEdges) {
    EXPECT_EQ(_check_face_quality(cv::Mat()).reason, QStringLiteral("NO FACE ROI"));
    Quality small = _check_face_quality(vt::good_face(79, 200));
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.reason, QStringLiteral("TOO SMALL (79x200)"));
    EXPECT_EQ(small.score, 10);
    EXPECT_EQ(_check_face_quality(vt::good_face(200, 79)).reason, QStringLiteral("TOO SMALL (200x79)"));
    // 80 x 80 passes the size test: a flat one is then too blurry.
    Quality flat = _check_face_quality(cv::Mat(80, 80, CV_8UC3, cv::Scalar(128, 128, 128)));
    EXPECT_EQ(flat.reason, QStringLiteral("TOO BLURRY (0)"));
    EXPECT_EQ(flat.score, 0);
    Quality dark = _check_face_quality(textured(100, 100, 20, 10));
    EXPECT_FALSE(dark.ok);
    EXPECT_EQ(dark.reason, QStringLiteral("TOO DARK (20)"));
    EXPECT_EQ(dark.score, 20);
    Quality bright = _check_face_quality(textured(100, 100, 235, 10));
    EXPECT_EQ(bright.reason, QStringLiteral("TOO BRIGHT (235)"));
    Quality over = _check_face_quality(textured(100, 100, 225, 20));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.reason, QStringLiteral("TOO BRIGHT (225)"));
    EXPECT_EQ(over.score, 225);
    // Mean 128, variance far above 500: the top grade.
    Quality best = _check_face_quality(textured(100, 100, 128, 60));
    EXPECT_TRUE(best.ok);
    EXPECT_EQ(best.reason, QStringLiteral("GOOD QUALITY"));
    EXPECT_EQ(best.score, 100);
    // Mean exactly 40 and 220 pass.
    EXPECT_TRUE(_check_face_quality(textured(100, 100, 40, 20)).ok);
    EXPECT_TRUE(_check_face_quality(textured(100, 100, 220, 20)).ok);
    // A grey image fails in the colour conversion.
    EXPECT_THROW(_check_face_quality(cv::Mat(100, 100, CV_8U, cv::Scalar(1))), cv::Exception);
}

TEST(Quality, ScoreWeighsSharpnessSixTenthsAndBrightnessFourTenths) {
    // Sharp (sharpness grade 100) but bright (brightness grade 28): 0.6 * 100 + 0.4 * 28.
    EXPECT_EQ(_check_face_quality(textured(100, 100, 200, 50)).score, 71);
    // Soft (Laplacian variance 256, grade 51) at mid grey (grade 100): 0.6 * 51 + 0.4 * 100.
    EXPECT_EQ(_check_face_quality(textured(100, 100, 128, 2)).score, 70);
}

TEST(Quality, BestRegionPaddingTiesAndLine) {
    zuvo::test::LogCapture log;
    cv::Mat frame = textured(640, 480, 128, 60);
    EXPECT_TRUE(_get_best_face_roi(frame, {}).empty());
    // 5 pixels from the left edge: the region starts at column 0.
    cv::Mat roi = _get_best_face_roi(frame, {{5, 100, 100, 100}});
    ASSERT_FALSE(roi.empty());
    EXPECT_EQ(roi.cols, 115);
    EXPECT_EQ(roi.rows, 120);
    EXPECT_EQ(roi.data, frame.ptr(90, 0));  // a view, no copy
    // A 70 x 70 detection grows to 90 x 90.
    EXPECT_EQ(_get_best_face_roi(frame, {{200, 200, 70, 70}}).cols, 90);
    // Equal grades: the first detection wins, one line each time it wins.
    cv::Mat tie = _get_best_face_roi(frame, {{300, 100, 100, 100}, {100, 100, 100, 100}});
    EXPECT_EQ(tie.data, frame.ptr(90, 290));
    // A failing detection is skipped for a later good one.
    frame(cv::Rect(0, 0, 200, 200)).setTo(cv::Scalar(10, 10, 10));
    cv::Mat later = _get_best_face_roi(frame, {{20, 20, 100, 100}, {400, 200, 100, 100}});
    EXPECT_EQ(later.data, frame.ptr(190, 390));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Quality] Face (100x100) score=100")));
}

TEST(Similarity, OnlyAScoreAboveTheThresholdIsAMatch) {
    EXPECT_DOUBLE_EQ(FACE_MATCH_THRESHOLD, 0.78);
    const std::vector<std::pair<double, bool>> rows = {
        {0.0, false}, {0.73, false}, {0.75, false}, {0.7799, false}, {0.78, false}, {0.7801, true}, {1.0, true}};
    for (const auto& [score, match] : rows) EXPECT_EQ(is_face_match(score), match) << score;
}

TEST(Similarity, SelfSymmetryAndErrors) {
    zuvo::test::LogCapture log;
    const cv::Mat a = vt::astronaut();
    ASSERT_FALSE(a.empty());
    EXPECT_NEAR(_cmp(a, a), 1.0, 1e-6);
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("[Cmp] hist=1.000 col=1.000 struct=1.000 lbp=1.000 \u2192 1.000 (need 0.78)")));
    const cv::Mat b = vt::good_face(120, 150);
    EXPECT_DOUBLE_EQ(_cmp(a, b), _cmp(b, a));
    EXPECT_LT(_cmp(a, b), FACE_MATCH_THRESHOLD);
    // Inverted grey levels: the pixel term is 0.
    cv::Mat black(64, 64, CV_8UC3, cv::Scalar(0, 0, 0)), white(64, 64, CV_8UC3, cv::Scalar(255, 255, 255));
    _cmp(black, white);
    EXPECT_TRUE(vt::matching(log.lines(), QStringLiteral("[Cmp] hist=")).last().contains(QStringLiteral("struct=0.000")));
    cv::Mat gray;
    cv::cvtColor(a, gray, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(_cmp(a, gray), 0.0);
    EXPECT_EQ(_cmp(cv::Mat(), a), 0.0);
    EXPECT_EQ(vt::matching(log.lines(), QStringLiteral("[Cmp] Error: ")).size(), 2);
}

// The score is 0.25 grey histogram + 0.20 colour + 0.20 pixels + 0.35 block histograms. Two
// images of the same grey levels split the other way: the histogram term is 1, the block term
// 0.5 (half the 16 blocks agree), so a change of the weights shows.
TEST(Similarity, ScoreIsTheBlendOfItsParts) {
    zuvo::test::LogCapture log;
    cv::Mat left(128, 128, CV_8UC3, cv::Scalar(200, 200, 200)), top(128, 128, CV_8UC3, cv::Scalar(200, 200, 200));
    left(cv::Rect(0, 0, 64, 128)).setTo(cv::Scalar(50, 50, 50));
    top(cv::Rect(0, 0, 128, 64)).setTo(cv::Scalar(50, 50, 50));
    const double score = _cmp(left, top);
    const QStringList lines = vt::matching(log.lines(), QStringLiteral("[Cmp] hist="));
    ASSERT_EQ(lines.size(), 1);
    const QRegularExpression re(QStringLiteral("hist=([0-9.]+) col=([0-9.]+) struct=([0-9.]+) lbp=([0-9.]+) "));
    const QRegularExpressionMatch m = re.match(lines[0]);
    ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
    const double hist = m.captured(1).toDouble(), col = m.captured(2).toDouble(), pix = m.captured(3).toDouble(),
                 lbp = m.captured(4).toDouble();
    EXPECT_NEAR(hist, 1.0, 1e-3);
    EXPECT_NEAR(lbp, 0.5, 1e-3);
    EXPECT_NEAR(pix, 1.0 - 75.0 / 128.0, 1e-3);  // half the pixels 150 apart
    EXPECT_NEAR(score, 0.25 * hist + 0.20 * col + 0.20 * pix + 0.35 * lbp, 2e-3);
}

TEST(Similarity, Descriptors) {
    for (cv::Size s : {cv::Size(7, 5), cv::Size(64, 64), cv::Size(300, 200)}) {
        cv::Mat g(s, CV_8U);
        cv::randu(g, 0, 256);
        const std::vector<float> v = _extract_lbp_hist_fast(g);
        ASSERT_EQ(v.size(), 512u);
        for (int b = 0; b < 16; ++b) {
            double len = 0;
            for (int i = 0; i < 32; ++i) len += double(v[32 * b + i]) * v[32 * b + i];
            EXPECT_NEAR(len, 1.0, 1e-5);
        }
    }
    // 3 x 3: one code for the centre; equal neighbours give 255.
    cv::Mat flat(3, 3, CV_8U, cv::Scalar(7));
    std::vector<float> h = _extract_lbp_hist(flat);
    EXPECT_GT(h[0], 0.0f);
    EXPECT_NEAR(h[255] / h[0], 1.0 / 8.0, 1e-6);
    cv::Mat peak(3, 3, CV_8U, cv::Scalar(1));
    peak.at<uchar>(1, 1) = 9;
    h = _extract_lbp_hist(peak);
    EXPECT_NEAR(h[0], 1.0f, 1e-6);  // all nine counts in bin 0
}

class Cascade : public vt::FaceTest {};

TEST_F(Cascade, RealCascadeFindsTheFace) {
    ASSERT_TRUE(module().FACE_DETECTION_OK);
    cv::Mat img = vt::astronaut(), gray;
    cv::cvtColor(img, gray, cv::COLOR_BGR2GRAY);
    const std::vector<FaceRect> faces = detect_faces(gray);
    ASSERT_EQ(faces.size(), 1u);
    // The face lies in the upper middle of the portrait.
    EXPECT_GT(faces[0].x, 120);
    EXPECT_LT(faces[0].x + faces[0].w, 330);
    EXPECT_LT(faces[0].y, 150);
    const cv::Mat roi = _get_best_face_roi(img, {faces[0]});
    ASSERT_FALSE(roi.empty());
    EXPECT_TRUE(_check_face_quality(roi).ok);
}

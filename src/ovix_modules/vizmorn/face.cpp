// Face quality, best region and the similarity score.
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "vizmorn/face.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace vizmorn {

const double FACE_MATCH_THRESHOLD = 0.78;
double STABLE_FACE_TIME = 3.0;
double CAMERA_TIMEOUT = 45;
int MAX_VERIFY_ATTEMPTS = 3;

namespace {
QString zero_decimals(double v) { return zuvo::qs(zuvo::format_fixed(v, 0)); }
QString three(double v) { return zuvo::qs(zuvo::format_fixed(v, 3)); }
}  // namespace

Quality _check_face_quality(const cv::Mat& face_roi) {
    if (face_roi.empty()) return {false, QStringLiteral("NO FACE ROI"), 0};
    const int h = face_roi.rows, w = face_roi.cols;
    if (w < 80 || h < 80) return {false, QStringLiteral("TOO SMALL (%1x%2)").arg(w).arg(h), 10};
    cv::Mat gray;
    cv::cvtColor(face_roi, gray, cv::COLOR_BGR2GRAY);
    cv::Mat lap;
    cv::Laplacian(gray, lap, CV_64F);
    cv::Scalar mean, stddev;
    cv::meanStdDev(lap, mean, stddev);
    const double blur_score = stddev[0] * stddev[0];
    if (blur_score < 80)
        return {false, QStringLiteral("TOO BLURRY (") + zero_decimals(blur_score) + QLatin1Char(')'), int(blur_score)};
    const double brightness = cv::mean(gray)[0];
    if (brightness < 40)
        return {false, QStringLiteral("TOO DARK (") + zero_decimals(brightness) + QLatin1Char(')'), int(brightness)};
    if (brightness > 220)
        return {false, QStringLiteral("TOO BRIGHT (") + zero_decimals(brightness) + QLatin1Char(')'), int(brightness)};
    const int blur_q = std::min(100, int(blur_score / 5));
    const int bri_q = 100 - std::abs(int(brightness) - 128);
    const int score = int(0.6 * blur_q + 0.4 * bri_q);
    return {true, QStringLiteral("GOOD QUALITY"), score};
}

cv::Mat _get_best_face_roi(const cv::Mat& frame, const std::vector<FaceRect>& faces) {
    cv::Mat best_roi;
    int best_score = -1;
    for (const FaceRect& f : faces) {
        const int pad = 10;
        const int x1 = std::max(0, f.x - pad), y1 = std::max(0, f.y - pad);
        const int x2 = std::min(frame.cols, f.x + f.w + pad), y2 = std::min(frame.rows, f.y + f.h + pad);
        cv::Mat roi;
        if (x2 > x1 && y2 > y1) roi = frame(cv::Range(y1, y2), cv::Range(x1, x2));
        const Quality q = _check_face_quality(roi);
        if (q.ok && q.score > best_score) {
            best_roi = roi;
            best_score = q.score;
            zuvo::log_line(QString(), QStringLiteral("[Quality] Face (%1x%2) score=%3").arg(f.w).arg(f.h).arg(q.score));
        }
    }
    return best_roi;
}

std::vector<float> _extract_lbp_hist_fast(const cv::Mat& gray) {
    cv::Mat g;
    cv::resize(gray, g, cv::Size(64, 64));
    std::vector<float> out;
    out.reserve(512);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float bins[32] = {0};
            for (int y = 16 * r; y < 16 * r + 16; ++y) {
                const uchar* row = g.ptr<uchar>(y);
                for (int x = 16 * c; x < 16 * c + 16; ++x) bins[row[x] / 8] += 1.0f;
            }
            double len = 0;
            for (float b : bins) len += double(b) * b;
            len = std::sqrt(len);
            for (float b : bins) out.push_back(len > 0 ? float(b / len) : b);
        }
    return out;
}

std::vector<float> _extract_lbp_hist(const cv::Mat& gray, int radius, int /*n_points*/) {
    const int h = gray.rows, w = gray.cols;
    cv::Mat lbp = cv::Mat::zeros(h, w, CV_8U);
    static const int off[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (int i = radius; i < h - radius; ++i)
        for (int j = radius; j < w - radius; ++j) {
            const uchar center = gray.at<uchar>(i, j);
            int code = 0;
            for (int k = 0; k < 8; ++k)
                if (gray.at<uchar>(i + off[k][0], j + off[k][1]) >= center) code |= 1 << k;
            lbp.at<uchar>(i, j) = uchar(code);
        }
    std::vector<float> hist(256, 0.0f);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) hist[lbp.at<uchar>(i, j)] += 1.0f;
    double len = 0;
    for (float v : hist) len += double(v) * v;
    len = std::sqrt(len);
    if (len > 0)
        for (float& v : hist) v = float(v / len);
    return hist;
}

double _cmp(const cv::Mat& saved_img, const cv::Mat& live_roi) {
    try {
        if (saved_img.empty() || live_roi.empty()) throw std::runtime_error("empty image");
        cv::Mat a, b, ga, gb;
        cv::resize(saved_img, a, cv::Size(128, 128));
        cv::resize(live_roi, b, cv::Size(128, 128));
        cv::cvtColor(a, ga, cv::COLOR_BGR2GRAY);
        cv::cvtColor(b, gb, cv::COLOR_BGR2GRAY);
        auto hist = [](const cv::Mat& img, int bins, float hi) {
            cv::Mat h;
            const int channels[] = {0};
            const int size[] = {bins};
            const float range[] = {0, hi};
            const float* ranges[] = {range};
            cv::calcHist(&img, 1, channels, cv::Mat(), h, 1, size, ranges);
            cv::normalize(h, h);
            return h;
        };
        const cv::Mat ha = hist(ga, 256, 256), hb = hist(gb, 256, 256);
        const double hist_score = std::max(0.0, 1.0 - cv::compareHist(ha, hb, cv::HISTCMP_BHATTACHARYYA));
        cv::Mat hsv_a, hsv_b;
        cv::cvtColor(a, hsv_a, cv::COLOR_BGR2HSV);
        cv::cvtColor(b, hsv_b, cv::COLOR_BGR2HSV);
        const cv::Mat ah = hist(hsv_a, 180, 180), bh2 = hist(hsv_b, 180, 180);
        const double col_score = std::max(0.0, cv::compareHist(ah, bh2, cv::HISTCMP_CORREL));
        cv::Mat diff;
        cv::absdiff(ga, gb, diff);
        const double struct_s = std::max(0.0, 1.0 - cv::mean(diff)[0] / 128.0);
        const std::vector<float> la = _extract_lbp_hist_fast(ga), lb = _extract_lbp_hist_fast(gb);
        double dot = 0, na = 0, nb = 0;
        for (size_t i = 0; i < la.size(); ++i) {
            dot += double(la[i]) * lb[i];
            na += double(la[i]) * la[i];
            nb += double(lb[i]) * lb[i];
        }
        na = std::sqrt(na);
        nb = std::sqrt(nb);
        double lbp_score = (na > 0 && nb > 0) ? dot / (na * nb) : 0.0;
        lbp_score = std::max(0.0, lbp_score);
        const double final_score = 0.25 * hist_score + 0.20 * col_score + 0.20 * struct_s + 0.35 * lbp_score;
        zuvo::log_line(QString(), QStringLiteral("[Cmp] hist=") + three(hist_score) + QStringLiteral(" col=") +
                                      three(col_score) + QStringLiteral(" struct=") + three(struct_s) +
                                      QStringLiteral(" lbp=") + three(lbp_score) + QStringLiteral(" \u2192 ") +
                                      three(final_score) + QStringLiteral(" (need 0.78)"));
        return final_score;
    } catch (const std::exception& e) {
        zuvo::log_line(QString(), QStringLiteral("[Cmp] Error: ") + QString::fromUtf8(e.what()));
        return 0.0;
    }
}

std::vector<FaceRect> detect_faces(const cv::Mat& gray) {
    std::vector<FaceRect> out;
    const Module& m = module();
    if (!m._face_cascade || !m.FACE_DETECTION_OK) return out;
    try {
        std::vector<cv::Rect> found;
        m._face_cascade->detectMultiScale(gray, found, 1.15, 5, cv::CASCADE_SCALE_IMAGE, cv::Size(70, 70));
        for (const cv::Rect& r : found) out.push_back(FaceRect{r.x, r.y, r.width, r.height});
    } catch (...) {
        out.clear();
    }
    return out;
}

}  // namespace vizmorn
#include "vizmorn/moc_face.cpp"

#pragma once
// The monitor's rolling line chart: the last n values of each series as smooth curves.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "lumbrel/kept_beneath.h"

namespace lumbrel {

class LiveChart : public QWidget {
    Q_OBJECT
public:
    // `unit` "%" makes a percentage chart, anything else a KB/s rate chart; a `fixed_max`
    // of 0 or none scales the chart to its values.
    LiveChart(const QString& title, const std::vector<std::pair<QString, QString>>& series,
              const QString& unit = QStringLiteral("%"), std::optional<double> fixed_max = 100.0,
              int n = 60);

    // Appends one value to each named series; other names are ignored.
    void push(const std::map<QString, double>& values);

    QString fmt(double v) const;
    // The value scale's top for the values held now.
    double top() const;
    const std::deque<std::optional<double>>& window(const QString& name) const;
    // The texts painted: legend entries and the five axis labels, top first.
    QStringList legend_texts() const;
    QStringList axis_labels() const;
    const KeptBeneath& beneath() const { return beneath_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QString title_;
    QString unit_;
    std::optional<double> fmax_;
    int n_;
    std::vector<std::pair<QString, QColor>> series_;
    std::map<QString, std::deque<std::optional<double>>> data_;
    KeptBeneath beneath_{this};
    QFont title_font_, legend_font_, axis_font_;
};

}  // namespace lumbrel

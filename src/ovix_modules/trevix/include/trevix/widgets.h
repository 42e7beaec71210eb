#pragma once
// The features panel and the assignment dialog.
#include <QDialog>
#include <QFrame>
#include <QString>
#include <functional>

#include "zuvo/json.h"

class QLabel;
class QTimer;
class QLineEdit;
class QPlainTextEdit;

namespace trevix {

class KESMARFeaturesPanel : public QFrame {
    Q_OBJECT
public:
    explicit KESMARFeaturesPanel(QWidget* parent = nullptr);
    void _refresh();

    bool refreshing() const;

signals:
    void sig_action(const QString& text);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void _build();
    QLabel* mem_lbl_ = nullptr;
    QTimer* timer_ = nullptr;
};

class AssignmentDialog : public QDialog {
    Q_OBJECT
public:
    explicit AssignmentDialog(QWidget* parent = nullptr);

    QLineEdit* topic = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* sub = nullptr;
    QPlainTextEdit* inst = nullptr;
    QLabel* _src_lbl = nullptr;

    void _pick_image();
    void _pick_pdf();
    void _go();

    // Test seams: the open-file dialog and the warning box.
    using FilePicker = std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;
    using Warner = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
    static void set_file_picker(FilePicker picker);
    static void set_warner(Warner warner);

signals:
    void sig_create(const zuvo::Json& record);

private:
    void _build();
    zuvo::Json img_path_;  // null until picked
    zuvo::Json pdf_path_;
};

}  // namespace trevix

#pragma once
// The modal dialog in which the user enters, tests and confirms the model-service key.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <utility>

namespace skelda {

class ApiKeySetupDialog : public QDialog {
    Q_OBJECT
public:
    // `current_api_key`: the key in use; `key_source`: where it comes from, as the line shows it
    // ("credential store se", …), or "" when not known.
    explicit ApiKeySetupDialog(QWidget* parent = nullptr, const QString& current_api_key = QString(),
                               const QString& key_source = QString());

    // The field's text without surrounding white space and quotes, and without any blank.
    QString get_api_key() const;
    static QString _mask(const QString& k);
    // The outcome shown for a failed test, from the client's error text.
    static std::pair<bool, QString> _judge_error(const QString& msg);
    // The key page the link opens (a setting) and its host name.
    static QString key_page_url();

    void _paint_current();
    void _changed();
    void _toggle_show();
    void _paste();
    void _test();
    void _show_result(bool ok, const QString& msg);
    void _changed_keep(bool ok, const QString& msg);

    QString _current;
    QString _source;
    bool _busy = false;
    QLabel* cur = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* show_b = nullptr;
    QPushButton* paste_b = nullptr;
    QLabel* result = nullptr;
    QPushButton* test_b = nullptr;
    QPushButton* save_b = nullptr;
    QPushButton* cancel_b = nullptr;
    QPushButton* link_b = nullptr;

signals:
    void _tested(bool ok, const QString& message);
};

}  // namespace skelda

#pragma once
// The user's trash: items moved there can be restored from the file manager. Linux uses the
// freedesktop home trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash, made when missing);
// a recording fake for tests.
#include <QString>
#include <QStringList>
#include <mutex>
#include <set>
#include <vector>

namespace zuvo::platform {

struct TrashOutcome {
    bool ok = false;
    QString error;  // why not, when !ok
};

class Trash {
public:
    virtual ~Trash() = default;
    // True when there is a trash to move items into.
    virtual bool available() = 0;
    // Names the facility in texts: "freedesktop trash".
    virtual QString backend_name() const = 0;
    // Moves the file or folder (a link as the link) into the trash. Never deletes: when the
    // item cannot go there (another file system, no trash) it stays and the answer says why.
    virtual TrashOutcome move_to_trash(const QString& path) = 0;
};

// The freedesktop home trash. `data_home` overrides $XDG_DATA_HOME and ~/.local/share.
class HomeTrash : public Trash {
public:
    explicit HomeTrash(QString data_home = QString());
    bool available() override;
    QString backend_name() const override;
    TrashOutcome move_to_trash(const QString& path) override;
    // The trash folder used now ("…/Trash"), holding "files" and "info".
    QString trash_dir() const;

private:
    QString data_home_;
    std::mutex mutex_;
};

// The process-wide trash: the home trash unless a test installed another.
Trash& trash();
void set_trash(Trash* t);  // nullptr restores the home trash

}  // namespace zuvo::platform

#pragma once
// File names at the file system's limits, a folder's every entry, and writes cut short by the
// file-size limit (as on a full disk; it binds root too).
#include <QDir>
#include <QString>
#include <QStringList>
#include <csignal>
#include <sys/resource.h>

namespace zuvo::test {

// A name of exactly `bytes` UTF-8 bytes (a few two-byte characters first) ending in `suffix`.
inline QString name_of_bytes(int bytes, const QString& suffix) {
    QString name = QStringLiteral("ääää");
    while (name.toUtf8().size() + suffix.toUtf8().size() < bytes) name += QLatin1Char('m');
    return name + suffix;
}

// Everything in a folder by name: hidden entries, pipes and sockets too.
inline QStringList every_entry(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// While it lives, a write past `bytes` bytes of a file fails with EFBIG (the signal ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*handler_)(int) = nullptr;
    bool ok_ = false;
};

}  // namespace zuvo::test

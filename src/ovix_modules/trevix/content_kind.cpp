// What a file is, by its first bytes: the readers are chosen by this, not by the name alone.
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "docs/docs_ops.h"
#include "trevix/files.h"

namespace trevix {

namespace {

template <size_t N>
bool starts(const QByteArray& head, const char (&magic)[N], int at = 0) {
    const int n = int(N - 1);  // the literal's bytes, NULs inside included
    return head.size() >= at + n && std::memcmp(head.constData() + at, magic, size_t(n)) == 0;
}

// UTF-8 throughout, no NUL and few control characters; a sequence cut by the end of the sample counts.
bool looks_like_text(const QByteArray& head) {
    const auto* s = reinterpret_cast<const unsigned char*>(head.constData());
    const int n = head.size();
    int controls = 0;
    for (int i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c == 0) return false;
        int len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (len == 0) return false;
        if (i + len > n) break;
        for (int k = 1; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f') ++controls;
        i += len;
    }
    return controls * 100 <= n;
}

}  // namespace

ContentKind content_kind(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return ContentKind::Missing;
    if (!S_ISREG(st.st_mode)) return ContentKind::NotAFile;
    if (st.st_size == 0) return ContentKind::Empty;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ContentKind::Unreadable;
    QByteArray head(4096, '\0');
    ssize_t got;
    do got = ::read(fd, head.data(), size_t(head.size()));
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 0) return ContentKind::Unreadable;
    head.truncate(int(got));

    // A PDF's header may follow a little junk.
    if (head.left(1024).contains("%PDF-")) return ContentKind::Pdf;
    if (starts(head, "PK\x03\x04")) {
        try {
            docs::ops().zip_entry(path, "word/document.xml");
            return ContentKind::Word;
        } catch (const std::exception&) {
            return ContentKind::Other;  // another ZIP (a workbook, an archive)
        }
    }
    if (starts(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return ContentKind::OldOffice;
    if (starts(head, "\x89PNG\r\n\x1A\n") || starts(head, "\xFF\xD8\xFF") || starts(head, "GIF87a") ||
        starts(head, "GIF89a") || (starts(head, "BM") && starts(head, "\0\0\0\0", 6)) || starts(head, "II*\0") || starts(head, "MM\0*") ||
        (starts(head, "RIFF") && starts(head, "WEBP", 8)))
        return ContentKind::Image;
    if (starts(head, "ftyp", 4)) {
        static const char brands[][5] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1", "avif"};
        for (const auto& b : brands)
            if (starts(head, b, 8)) return ContentKind::Image;
    }
    return looks_like_text(head) ? ContentKind::Text : ContentKind::Other;
}

}  // namespace trevix

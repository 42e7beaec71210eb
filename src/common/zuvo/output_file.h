#pragma once
// Files the tools make for the user (workbooks, documents, archives, merged files, pictures):
// written whole under a short hidden part name in the same folder and put in place only once
// complete. A failure (a full disk, a library that gives up half way, a kill) leaves the file
// that stood under the name as it was, and no part behind; a part left by a killed write is
// taken over and removed by the next write of that name.
#include <QByteArray>
#include <QString>
#include <functional>

namespace zuvo {

class OutputFile {
public:
    // What stands under the name when the file is put in place.
    enum class Existing {
        Replace,  // is replaced (a replaced file keeps its mode)
        Keep,     // stays: the file goes in place only where nothing stands at that moment
    };
    enum class Put { Done, Exists, Failed };

    explicit OutputFile(const QString& path, Existing existing = Existing::Replace);
    ~OutputFile();  // a part not put in place is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Takes a part (emptied; a part left by a killed write of this name is taken over, others
    // such are removed) and holds it with a lock; writers of the same name at once each get a
    // part of their own (up to PART_SLOTS), and the last one put in place stands. False:
    // error() says why.
    bool open();
    int fd() const { return fd_; }
    // Where the part lies, for writers that take a path of their own; they must write into
    // the file there, not replace it.
    QString part_path() const { return part_; }
    // The bytes at the descriptor's position, all of them.
    bool write(const QByteArray& bytes);
    // Flushes the part to disk and puts it in place under the constructor's path, or under
    // `path` (another name in the same folder, for callers that choose a free name again when
    // Keep finds one taken). Exists only with Keep; the part then stays for the next try.
    Put commit();
    Put commit_as(const QString& path);
    // Puts the file under the first of name(n), name(n + 1), ... (n the first free one when
    // counting from `from`) where nothing stands at that moment: a name taken while the file
    // was written is passed over, never replaced. False: error() says why.
    bool commit_free(const std::function<QString(int n)>& name, int from = 0);
    // Removes the part now.
    void discard();

    QString path() const { return path_; }
    // "[Errno N] reason: 'path'", the form the tools' failure texts carry.
    QString error() const { return error_; }
    int error_number() const { return errno_; }

    static constexpr int PART_SLOTS = 16;

private:
    QString slot_path(int slot) const;
    bool fail(int e, const QString& about, const QString& extra = QString());
    QString path_, part_, error_;
    Existing existing_;
    int fd_ = -1;
    int errno_ = 0;
};

// The part name of a file name: ".~", at most 32 bytes of the name, a hash of the whole name,
// "-<slot>" past the first slot and ".part" — at most 59 bytes, so it fits wherever the name
// itself fits.
QString output_part_name(const QString& file_name, int slot = 0);

// `data` written whole at `path` (replacing what is there); false leaves the old file as it
// was and sets *error.
bool write_output_file(const QString& path, const QByteArray& data, QString* error = nullptr);

// "[Errno N] reason: 'path'".
QString errno_text(int e, const QString& path);

}  // namespace zuvo

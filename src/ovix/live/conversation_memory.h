#pragma once
// The last finished turns of the spoken conversation, kept in ~/.ovix/zuvo_session_memory.json
// so that a new live session can continue where the last one stopped. Another process of the
// user may write the same file: each write holds the file's store lock and adds this process's
// new turns to what the file holds.
#include <QString>
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <vector>

namespace ovix {

struct Turn {
    QString role;
    QString text;
};

class ConversationMemory {
public:
    static constexpr int MAX_TURNS = 50;

    ConversationMemory();  // loads the file; never fails
    // A failed write is logged once per cause and leaves one chat notice for take_notice().
    void add(const QString& role, const QString& text);
    // The notice of a write that failed for a new cause ("❌ …"), once; empty otherwise.
    QString take_notice();
    QString get_context_prompt() const;
    void clear();

    int size() const;
    std::vector<Turn> last(int n) const;  // the newest n turns, oldest first
    static QString path();

private:
    void save_locked();
    bool write_locked(QString* why);

    mutable std::mutex lock_;
    std::vector<Turn> turns_;
    std::vector<Turn> pending_;  // added since the file last took them
    bool keep_aside_ = false;  // the file on disk is not ours to overwrite
    // The check of the file as this memory last read or wrote it: another writer's file differs.
    struct Seen {
        bool valid = false;
        quint64 check = 0;
    } seen_;
    QString said_;    // the cause of the last failed write, said once
    QString notice_;  // for the chat, until taken
};

// The one instance of the process; tests install a fresh one for their HOME.
std::shared_ptr<ConversationMemory> _conv_memory();
void set_conv_memory(std::shared_ptr<ConversationMemory> memory);

}  // namespace ovix

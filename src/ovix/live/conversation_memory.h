#pragma once
// The last finished turns of the spoken conversation, kept in ~/.ovix/zuvo_session_memory.json
// so that a new live session can continue where the last one stopped.
#include <QString>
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
    void add(const QString& role, const QString& text);
    QString get_context_prompt() const;
    void clear();

    int size() const;
    std::vector<Turn> last(int n) const;  // the newest n turns, oldest first
    static QString path();

private:
    void write_locked();

    mutable std::mutex lock_;
    std::vector<Turn> turns_;
    bool keep_aside_ = false;  // the file on disk is not ours to overwrite
};

// The one instance of the process; tests install a fresh one for their HOME.
std::shared_ptr<ConversationMemory> _conv_memory();
void set_conv_memory(std::shared_ptr<ConversationMemory> memory);

}  // namespace ovix

// The conversation memory file as found on disk: loaded, turned into the context block, and
// written once more (a damaged file is set aside first).
#include "fuzz_common.h"
#include "live/conversation_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    fuzz::remove_dir(QStringLiteral(".ovix"));
    fuzz::put_file(ovix::ConversationMemory::path(), data, size);
    ovix::ConversationMemory memory;
    (void)memory.get_context_prompt();
    (void)memory.last(4);
    memory.add(QStringLiteral("user"), QStringLiteral("naya sawaal"));
    (void)memory.size();
    return 0;
}

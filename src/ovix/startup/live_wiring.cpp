#include "startup/live_wiring.h"

#include "live/live_audio.h"
#include "live/live_sources.h"
#include "startup/modules.h"

namespace ovix {

void wire_live_session(Modules& m, std::shared_ptr<zuvo::platform::AudioBackend> backend) {
    Modules* mods = &m;
    set_live_api_key_source([mods] { return mods->api_key(); });
    set_live_persona_prompt_source([mods] { return mods->ovix_PROMPT(); });
    set_live_tools_source([mods] { return mods->ALL_TOOLS(); });
    set_live_tool_dispatch([mods](const QString& name, const Json& args, QObject* context, ToolDone done,
                                  ToolFailed failed) {
        mods->dispatch(name, args, context, std::move(done), std::move(failed));
    });

    LiveMemoryHooks hooks;
    // The message database: started, never awaited.
    hooks.memory_save = [mods](const QString& role, const QString& content) {
        mods->dernwick()->memory_save(role, content);
    };
    if (m.HAS_ADV() && m.OVIXMemory()) {
        trevix::Memory* memory = m.OVIXMemory();
        hooks.add_note = [memory](const QString& title, const QString& content, const QStringList& tags) {
            memory->add_note(title, content, tags);
        };
        hooks.add_conversation = [memory](const QString& role, const QString& content) {
            memory->add_conversation(role, content);
        };
    }
    set_live_memory_hooks(std::move(hooks));
    set_live_parts(audio_live_parts(std::move(backend)));
}

}  // namespace ovix

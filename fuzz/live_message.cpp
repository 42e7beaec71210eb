// One server message into a live run with no socket: the receive path handles it (tool calls,
// resumption handles, go-away, transcripts, audio, turn records) and the worker's reactions are
// collected; nothing is sent anywhere.
#include <QCoreApplication>
#include <memory>

#include "fuzz_common.h"
#include "live/conversation_memory.h"
#include "live/gemini_worker.h"
#include "live/live_receive.h"
#include "live/live_run.h"
#include "live/live_sources.h"
#include "live/live_tasks.h"

using namespace ovix;

namespace {

struct World {
    GeminiWorker worker;
    LiveLoop loop;
    LiveTiming timing;
    QObject sink;
    long reactions = 0;   // signals the worker emitted
    long tool_calls = 0;  // calls that reached the router
};

World& world() {
    static World* w = [] {
        fuzz::init();
        set_conv_memory(std::make_shared<ConversationMemory>());
        auto* w = new World;
        w->timing.go_away_delay = 0;  // the go-away close runs within the input
        set_live_tool_dispatch([w](const QString&, const Json&, QObject*, ToolDone done, ToolFailed) {
            ++w->tool_calls;
            done(QStringLiteral("ok"));
        });
        auto count = [w] { ++w->reactions; };
        GeminiWorker* g = &w->worker;
        QObject::connect(g, &GeminiWorker::sig_status, &w->sink, count);
        QObject::connect(g, &GeminiWorker::sig_user_live, &w->sink, count);
        QObject::connect(g, &GeminiWorker::sig_ovix_live, &w->sink, count);
        QObject::connect(g, &GeminiWorker::sig_user_msg, &w->sink, count);
        QObject::connect(g, &GeminiWorker::sig_ovix_msg, &w->sink, count);
        QObject::connect(g, &GeminiWorker::sig_error_msg, &w->sink, count);
        QObject::connect(g, &GeminiWorker::sig_warn_msg, &w->sink, count);
        QObject::connect(g, &GeminiWorker::sig_tool_call, &w->sink, count);
        QObject::connect(g, &GeminiWorker::sig_tool_result, &w->sink, count);
        QObject::connect(g, &GeminiWorker::sig_build_website, &w->sink, count);
        QObject::connect(g, &GeminiWorker::sig_mic_state, &w->sink, count);
        return w;
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    static const char* const modes[] = {"continuous", "wake", "tap"};
    w.worker.set_listen_mode(QString::fromLatin1(modes[size % 3]));
    w.worker.set_mic(true);
    {
        LiveRun run(&w.worker, &w.loop, 1, 0.0, std::nullopt, w.timing);
        run.aq = std::make_shared<SpeakerQueue>(600);
        run.stop = std::make_shared<std::atomic<bool>>(false);
        auto* recv = new RecvTask(&run, make_receive_path(run));
        recv->setParent(&run);
        recv->start();
        run.deliver(fuzz::bytes(data, size));
        fuzz::drain_events();
        recv->end_session();  // a turn the input left open ends as the run's end ends it
        recv->cancel();
    }
    fuzz::drain_events();
    return 0;
}

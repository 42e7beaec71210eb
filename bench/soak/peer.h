#pragma once
// A busy live peer over the fake live server: on the newest session it sends answer audio every
// 20-40 ms, transcript fragments of both sides, a turn end every 2-5 s (generationComplete, then
// turnComplete a moment later, as the service does), a get_datetime call every 3-6 s and a
// goAway every 90 s; it counts the tool responses that come back.
#include <QObject>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <random>
#include <set>

#include "zuvo_test/fake_live.h"

namespace soak_bench {

struct PeerCounts {
    int sessions = 0;       // setups received
    int audio = 0;          // audio messages sent
    int fragments = 0;      // transcript fragments sent
    int turns = 0;          // turn ends sent
    int calls = 0;          // tool calls sent
    int answered = 0;       // tool responses received
    int go_aways = 0;
};

class BusyPeer : public QObject {
public:
    explicit BusyPeer(zuvo::test::FakeLiveServer& server, unsigned seed = 1);
    ~BusyPeer() override;
    // Starts sending on each session as soon as its setup arrives.
    void start();
    PeerCounts counts() const;

private:
    int rand_ms(int lo, int hi);
    void arm(QTimer& t, int lo, int hi);
    void send(const zuvo::Json& msg);
    void on_audio();
    void on_fragment();
    void on_turn_end();
    void on_tool_call();
    void on_go_away();

    zuvo::test::FakeLiveServer& server_;
    std::mt19937 rng_;
    QTimer audio_, fragment_, turn_, tool_, go_away_;
    std::string chunk_b64_[3];  // 20, 30 and 40 ms of 24 kHz audio
    std::atomic<int> conn_{-1};  // the newest session whose setup arrived
    std::atomic<int> sessions_{0}, answered_{0};
    std::mutex seen_m_;
    std::set<int> seen_;  // connections whose first message arrived
    int turn_fragments_ = 0;
    int turn_no_ = 0, call_no_ = 0;
    PeerCounts sent_;
};

}  // namespace soak_bench

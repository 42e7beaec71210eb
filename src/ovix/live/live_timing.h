#pragma once
// Every pause of the live session in one place; tests scale it down.
namespace ovix {

struct LiveTiming {
    double min_session_gap = 3.0;       // least time between two connect starts
    double reconnect_base = 1.5;        // first back-off pause
    double max_reconnect_wait = 8.0;    // largest back-off pause
    double clean_end_pause = 0.2;       // after a run that ended without a failure
    double bad_key_pause = 30.0;        // after a rejected key
    double audio_reject_pause = 1.5;    // after an audio-format rejection
    double quick_fail_age = 25.0;       // a failure younger than this counts as quick
    double open_timeout = 30.0;         // opening handshake
    double close_timeout = 10.0;        // closing handshake
    double setup_ack_timeout = 20.0;    // first message after the setup
    double greet_delay = 1.0;
    double resume_delay = 0.8;
    double session_renew_after = 3000.0;
    double keepalive_interval = 15.0;
    double keepalive_poll = 5.0;
    double go_away_delay = 2.0;
    // A go-away close that waits for the open turn's end comes this long before the service's
    // own close at the notice's time left.
    double go_away_margin = 2.0;
    double recv_timeout = 90.0;
    double speaker_join = 2.0;          // wait for the speaker thread at the end of a run
    double audio_busy_wait = 0.2;       // after the service refused an audio frame

    // Every value multiplied by `factor`.
    LiveTiming scaled(double factor) const {
        LiveTiming t = *this;
        double* fields[] = {&t.min_session_gap, &t.reconnect_base, &t.max_reconnect_wait, &t.clean_end_pause,
                            &t.bad_key_pause, &t.audio_reject_pause, &t.quick_fail_age, &t.open_timeout,
                            &t.close_timeout, &t.setup_ack_timeout, &t.greet_delay, &t.resume_delay,
                            &t.session_renew_after, &t.keepalive_interval, &t.keepalive_poll, &t.go_away_delay,
                            &t.go_away_margin, &t.recv_timeout, &t.speaker_join, &t.audio_busy_wait};
        for (double* f : fields) *f *= factor;
        return t;
    }
};

}  // namespace ovix

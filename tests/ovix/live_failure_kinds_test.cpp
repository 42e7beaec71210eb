// Reading a failed run: classification works on the close code and reason only.
#include <gtest/gtest.h>

#include "live/live_failure.h"

using namespace ovix;

TEST(LiveFailureKinds, ClassifiedOnCloseCodeAndReason) {
    struct Case {
        LiveFailure f;
        bool key, quick, audio, expected;
    } cases[] = {
        {LiveFailure::connection_closed(1007, "API key not valid. Please pass a valid API key.", false), true, true, true, false},
        {LiveFailure::connection_closed(1008, "API_KEY_INVALID", false), true, true, false, false},
        {LiveFailure::connection_closed(1011, "Internal error", false), false, true, false, true},
        {LiveFailure::connection_closed(1013, "", false), false, true, false, false},
        {LiveFailure::connection_closed(1007, "", false), false, true, true, false},
        {LiveFailure::connection_closed(1003, "Unsupported CONTENT_TYPE_AUDIO", false), false, false, true, false},
        {LiveFailure::connection_closed(1003, "Bad Audio Content Type", false), false, false, true, false},
        {LiveFailure::connection_closed(1000, "goAway reconnect", true), false, false, false, true},
        {LiveFailure::connection_closed(1002, "after goAway", false), false, false, false, true},
        {LiveFailure::connection_closed(1001, "", false), false, false, false, true},
        {LiveFailure::connection_closed(0, "", false), false, false, false, true},  // dropped: 1006
        // Digits elsewhere in a text never count: a port such as 41007 or 51011.
        {LiveFailure::make("OSError", "Connect call failed ('127.0.0.1', 41007) 51011 10006"), false, false, false, false},
        {LiveFailure::make("ConnectionError", "Setup ack timeout — check API key/network"), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f.kind.toStdString() + ": " + c.f.text.toStdString());
        EXPECT_EQ(is_key_rejected(c.f), c.key);
        EXPECT_EQ(is_quick_failure(c.f), c.quick);
        EXPECT_EQ(is_audio_rejection(c.f), c.audio);
        EXPECT_EQ(is_expected_close(c.f), c.expected);
    }
}

TEST(LiveFailureKinds, CloseTextsCarryCodeAndReason) {
    const LiveFailure r = LiveFailure::connection_closed(1011, "Internal error", false);
    EXPECT_EQ(r.kind, "ConnectionClosedError");
    EXPECT_EQ(r.text, "received 1011 (internal error) Internal error");
    const LiveFailure s = LiveFailure::connection_closed(1000, "Session renewal", true);
    EXPECT_EQ(s.kind, "ConnectionClosedOK");
    EXPECT_EQ(s.text, "sent 1000 (OK) Session renewal");
    const LiveFailure d = LiveFailure::connection_closed(0, "", false);
    EXPECT_EQ(d.close_code, 1006);
    EXPECT_EQ(d.text, "no close frame received or sent");
}

// What the painted window tests share: where their pictures go, a window over a fake headset and
// speakers, and closing a window until its live worker is gone.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

#include "live/gemini_worker.h"
#include "live/live_audio.h"
#include "live/live_run.h"
#include "live/live_settings.h"
#include "startup/modules.h"
#include "window/window.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/wait.h"

namespace ovix::visual {

// The folder the tests save their pictures in, made when missing.
inline QString artifacts() {
    const QString dir = QCoreApplication::applicationDirPath() + "/../artifacts";
    QDir().mkpath(dir);
    return dir;
}

// A fake audio backend with a headset microphone and default speakers, made the session's audio
// parts.
inline std::shared_ptr<zuvo::test::FakeAudio> headset_audio() {
    auto audio = zuvo::test::FakeAudio::create();
    audio->add_device("Headset Microphone (USB Audio)", 1, 0, 16000);
    audio->set_default_output(audio->add_device("Speakers (USB Audio)", 0, 2, 48000));
    set_live_parts(audio_live_parts(audio, LiveAudioTiming()));
    return audio;
}

// The main window over `modules`, its live session's waits a hundredth of their length.
inline std::unique_ptr<OVIXWindow> quick_window(Modules* modules) {
    return std::make_unique<OVIXWindow>(std::nullopt, modules, WindowTiming(),
                                        [](GeminiWorker& w) { w.set_timing(LiveTiming().scaled(0.01)); });
}

// Closes and destroys `win` (when there is one) and waits until its live worker is deleted.
inline void close_window(std::unique_ptr<OVIXWindow>& win) {
    if (win) win->close();
    QPointer<GeminiWorker> w = win ? win->_worker() : nullptr;
    win.reset();
    EXPECT_TRUE(zuvo::test::wait_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !w;
    }, 20000));
}

}  // namespace ovix::visual

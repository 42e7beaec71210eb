#include "lumbrel/bus.h"

#include <QThread>
#include <stdexcept>

namespace lumbrel {

Bus::Bus() : QObject(nullptr) {
    state_ = zuvo::Json::object();
    state_["mic_on"] = true;
    state_["listen_mode"] = "continuous";
    state_["voice"] = "female";
    state_["model_key"] = "3.1";
    state_["models"] = zuvo::Json::array();
    state_["persona"] = "ZUVO";
    state_["cam_on"] = false;
    state_["screen_on"] = false;
    state_["session"] = zuvo::Json::object();
    state_["rms"] = 35;
    state_["gain"] = 2.5;
}

Bus::~Bus() = default;

StateWriter::StateWriter(Bus& bus) : bus_(bus) {
    if (bus.writer_) throw std::logic_error("the bus already has a state writer");
    bus.writer_ = this;
}

zuvo::Json& StateWriter::state() {
    if (QThread::currentThread() != bus_.thread())
        throw std::logic_error("the state is written on the GUI thread only");
    return bus_.state_;
}

StateWriter::~StateWriter() {
    if (bus_.writer_ == this) bus_.writer_ = nullptr;
}

}  // namespace lumbrel
#include "lumbrel/moc_bus.cpp"

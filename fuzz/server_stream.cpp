// What a websocket server sends, from the upgrade answer on, read by the live socket's close
// scan in pieces of every size (skipping payloads where it may): the pieces never change what is
// read, a close found carries a code of two bytes or none, and nothing is read past it.
#include "fuzz_common.h"
#include "live/live_socket.h"

using namespace ovix;

namespace {

ServerStreamScan whole(const QByteArray& stream) {
    ServerStreamScan s;
    s.feed(stream);
    return s;
}

// First byte: the length of every piece (1-256); pieces the scan may skip are skipped unseen.
ServerStreamScan in_pieces(const QByteArray& stream, int piece) {
    ServerStreamScan s;
    qint64 at = 0;
    while (at < stream.size() && !s.done()) {
        const qint64 n = std::min<qint64>(piece, stream.size() - at);
        const qint64 passed = std::min(n, s.skippable());
        s.skip(passed);
        if (n > passed) s.feed(stream.constData() + at + passed, n - passed);
        at += n;
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int piece = 1 + data[0];
    const QByteArray stream = fuzz::bytes(data + 1, size - 1);
    const ServerStreamScan a = whole(stream);
    const ServerStreamScan b = in_pieces(stream, piece);
    if (a.lost() != b.lost() || a.close().has_value() != b.close().has_value())
        fuzz::violation("the pieces changed what was read", QString::number(piece));
    if (a.close() && (a.close()->code != b.close()->code || a.close()->reason != b.close()->reason))
        fuzz::violation("the pieces changed the close", QString::number(piece));
    if (a.close() && (a.close()->code < 0 || a.close()->code > 0xffff))
        fuzz::violation("a close code of more than two bytes", QString::number(a.close()->code));
    if (a.close() && a.lost()) fuzz::violation("a close from a stream that broke the framing");
    return 0;
}

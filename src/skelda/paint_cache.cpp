#include "skelda/paint_cache.h"

#include "zuvo/kept_file.h"

namespace skelda::paint_cache {

bool keeps() { return zuvo::kept::enabled(); }

bool keeps(Kept) { return keeps(); }

QString file(Kept what, const QString& name) { return keeps(what) ? zuvo::kept::path(name) : QString(); }

qint64 ArcStrokes::bytes_of(const Stroke& s) {
    // The list's and the table's entries with their allocations' headers, and the two arrays.
    constexpr qint64 entry = qint64(sizeof(Entry) + 2 * sizeof(void*) + 16) +
                             qint64(sizeof(quint64) + sizeof(void*) * 3 + 16) + 2 * 16;
    return entry + qint64(s.runs.capacity() * sizeof(Run)) + qint64(s.cover.capacity());
}

const ArcStrokes::Stroke* ArcStrokes::find(quint64 key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    if (it->second != order_.begin()) order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
}

const ArcStrokes::Stroke& ArcStrokes::add(quint64 key, Stroke s) {
    while (int(index_.size()) >= BOUND && !order_.empty()) {
        bytes_ -= bytes_of(order_.back().second);
        index_.erase(order_.back().first);
        order_.pop_back();
    }
    bytes_ += bytes_of(s);
    ++made_;
    order_.emplace_front(key, std::move(s));
    index_[key] = order_.begin();
    return order_.front().second;
}

void ArcStrokes::clear() {
    order_.clear();
    index_.clear();
    bytes_ = 0;
}

}  // namespace skelda::paint_cache

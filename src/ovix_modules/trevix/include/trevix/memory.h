#pragma once
// The life memory (KESMARMemory): one process-wide store of conversation turns, notes and
// facts mirrored to life_memory.json, and the face profiles holder.
#include <QString>
#include <QStringList>
#include <vector>

#include "zuvo/json.h"

namespace trevix {

using zuvo::Json;

class KESMARMemory {
public:
    KESMARMemory() = delete;

    static void load();
    static void save();
    // Adds never throw; a failed save is logged.
    static void add_conversation(const QString& role, const QString& content, const QString& context = QString());
    static void add_note(const QString& title, const QString& content, const QStringList& tags = {});
    static void add_fact(const QString& fact, const QString& source = QString());
    static std::vector<Json> search(const QString& query, long long limit = 10);
    static QString get_recent_context(long long n = 15);
    static Json get_summary();
    // A copy of the whole store (tests, panel).
    static Json data();
    // Forgets everything held in memory (tests).
    static void _reset();
};

class FaceProfiles {
public:
    FaceProfiles() = delete;
    static void load();
    static QString get_current_user();
    static Json profiles();
};

}  // namespace trevix

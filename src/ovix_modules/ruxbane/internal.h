#pragma once
// Helpers shared by ruxbane's files.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <optional>

#include "zuvo/log.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"

namespace ruxbane::detail {

// One console line: "[VoruDivodar] " + text.
inline void say(const QString& text) { zuvo::log_line(QString(), QStringLiteral("[VoruDivodar] ") + text); }

// `base` with path elements appended ("" + "Steam" is the relative "Steam").
QString join(const QString& base, const QStringList& elements);
bool exists(const QString& path);
// A failure's own text.
QString what(const std::exception& e);
// Runs a tool to its end (no shell, generous time-out) and collects its output.
zuvo::platform::ProgramOutcome run_tool(const QString& program, const QStringList& args,
                                        std::optional<QByteArray> stdin_data = std::nullopt);
// Starts a program without waiting; throws when it cannot be started.
void start(const QString& program, const QStringList& args);
// Starts a background job through the installed starter.
void start_background(std::function<void()> job);
// A registry value through the installed reader; throws when the registry cannot be read.
std::optional<QVariant> registry_value(const QString& root, const QString& key, const QString& value);
// True when `needle` stands in `text` as whole words (no letter or digit right before or after).
bool contains_words(const QString& text, const QString& needle);

}  // namespace ruxbane::detail

#pragma once
// The operator's commands that move the firm's data in and the dealers' orders out:
//   korvan-service import KIND FILE [options]
//   korvan-service export orders|requests|payments [options]

#include <QStringList>

namespace korvan::service::bridge {

// Runs the command when arguments (the program's, its name first) name one of these; returns
// the exit code, or -1 when the command is another.
int runBridgeCommand(const QStringList &arguments);

int runImport(const QStringList &arguments);
int runExport(const QStringList &arguments);

} // namespace korvan::service::bridge

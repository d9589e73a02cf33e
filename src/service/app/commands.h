#pragma once
// The service's commands, one function each; main.cpp lists them in its table.

namespace korvan::service::cli {

class CommandLine;

int serveCommand(const CommandLine &cl);
int migrateCommand(const CommandLine &cl);
int seedCommand(const CommandLine &cl);
int bindCommand(const CommandLine &cl);
int adduserCommand(const CommandLine &cl);
int loaddealersCommand(const CommandLine &cl);
int requestsCommand(const CommandLine &cl);
int applyRequestCommand(const CommandLine &cl);
int backupCommand(const CommandLine &cl);
int restoreCommand(const CommandLine &cl);
int importCommand(const CommandLine &cl);
int exportCommand(const CommandLine &cl);

} // namespace korvan::service::cli

#pragma once
// The platform services the program runs on. The Linux implementations are
// installed on first use; tests may install their own.

#include "browsers.h"
#include "folders.h"
#include "machineidentity.h"
#include "secretstore.h"
#include "shell.h"
#include "sounds.h"

#include <memory>

namespace korvan::client::platform {

struct Services
{
    std::shared_ptr<MachineIdentity> machine;
    std::shared_ptr<Folders> folders;
    std::shared_ptr<Shell> shell;
    std::shared_ptr<Browsers> browsers;
    std::shared_ptr<Sounds> sounds;
    std::shared_ptr<SecretStore> secrets;
};

// The native implementations of this system.
Services nativeServices();

// Replaces the services; a null member keeps the current one.
void install(const Services &services);

MachineIdentity &machine();
Folders &folders();
Shell &shell();
Browsers &browsers();
Sounds &sounds();
SecretStore &secrets();

} // namespace korvan::client::platform

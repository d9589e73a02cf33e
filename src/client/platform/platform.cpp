/*
 * Keeps one process-wide service set behind a mutex and fills it lazily from nativeServices() on
 * the first accessor or install() call. install() then overrides only the members it is given.
 * Each accessor dereferences whichever pointer is current.
 */
#include "platform.h"

#include <QMutex>

namespace korvan::client::platform {

namespace {

QMutex g_mutex;
Services g_services;
bool g_ready = false;

Services &ready()
{
    QMutexLocker lock(&g_mutex);
    if (!g_ready) {
        g_services = nativeServices();
        g_ready = true;
    }
    return g_services;
}

} // namespace

void install(const Services &services)
{
    // ready() takes the lock itself, so it must run before the lock below. Building the native set
    // first means a partial install keeps native services for every member left null.
    ready();
    QMutexLocker lock(&g_mutex);
    if (services.machine)
        g_services.machine = services.machine;
    if (services.folders)
        g_services.folders = services.folders;
    if (services.shell)
        g_services.shell = services.shell;
    if (services.browsers)
        g_services.browsers = services.browsers;
    if (services.sounds)
        g_services.sounds = services.sounds;
    if (services.secrets)
        g_services.secrets = services.secrets;
}

MachineIdentity &machine()
{
    return *ready().machine;
}
Folders &folders()
{
    return *ready().folders;
}
Shell &shell()
{
    return *ready().shell;
}
Browsers &browsers()
{
    return *ready().browsers;
}
Sounds &sounds()
{
    return *ready().sounds;
}
SecretStore &secrets()
{
    return *ready().secrets;
}

} // namespace korvan::client::platform

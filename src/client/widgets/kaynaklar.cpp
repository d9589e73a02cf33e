/*
 * Registers the korvan resource at most once; Q_INIT_RESOURCE is called outside the namespace, as
 * Qt requires.
 */
#include "kaynaklar.h"

#include <QtGlobal>

static void registerKorvanResources()
{
    Q_INIT_RESOURCE(korvan);
}

namespace korvan::client {

void KaynaklariYukle()
{
    static const bool once = [] {
        registerKorvanResources();
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace korvan::client

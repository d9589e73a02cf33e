#pragma once
// Common utilities of the screens, gathered from the layers that own them: the
// Turkish message dialog (widgets), URL encoding (remote), the program's folders,
// browser discovery and the machine identity (platform).

#include "platform/yardimcilar.h"
#include "remote/baglanti.h"
#include "remote/urlkodla.h"
#include "widgets/mesaj.h"

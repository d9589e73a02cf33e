#pragma once
// Extra dealer accounts for load benchmarks and tests: each with its own
// customer account (a copy of the first demo dealer's terms), user and
// computer, named yuk1..yukN / "YUK-1".."YUK-N", password "1234".

#include <QString>

namespace korvan::service {

bool addLoadDealers(int count, QString *error);

} // namespace korvan::service

#pragma once
// A representative with many customers, for measuring the desk: customers of
// the demo representative "temsilci1", some with basket lines and orders in
// every state.

#include <QString>

namespace korvan::service {

// Adds count customers (numbered after the existing ones) to the demo
// representative of "temsilci1" in one transaction. Every 7th gets a basket
// line, every 3rd an order whose state cycles through the six states.
bool seedDeskCustomers(int count, QString *error);

} // namespace korvan::service

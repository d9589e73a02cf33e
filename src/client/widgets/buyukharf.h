#pragma once

class QLineEdit;

namespace korvan::client {

// Upper-cases what the user types into edit as it is typed; the cursor stays where it was.
void buyukHarfeZorla(QLineEdit *edit);

} // namespace korvan::client
